#include "vt/uia/AppModule.h"

#include "common/Guarded.h"
#include "vt/gp/Init.h"
#include "vt/uia/Application.h"

namespace VT::UIA {
namespace {
AppModule* gMainModule = nullptr;
std::int32_t gHostKind = 0;
}  // namespace

AppModule::AppModule()
{
    if (!gMainModule) {
        gMainModule = this;
    }
}

AppModule::~AppModule() { releaseApplication(); }

bool AppModule::useLocaleSetting() { return false; }

std::string AppModule::getLocale(bool useSetting)
{
    std::string locale;
    if (useSetting && !GP::getPreference("Locale", "", locale, 2)) {
        locale.clear();
    }
    return locale;
}

AppModule* AppModule::getMainModule() { return gMainModule; }

bool AppModule::setApplication(IApplication* application)
{
    if (application_ || !application) {
        return false;
    }
    application_.reset(application);
    application_->setModule(this);
    const bool initialised = application_->initialize();
    if (!initialised) {
        application_->shutdown(false);
    }
    return initialised;
}

void AppModule::releaseApplication()
{
    if (!application_) {
        return;
    }
    application_->shutdown(startResult_);
    application_->setModule(nullptr);
    application_.reset();
}

bool AppModule::start()
{
    const bool useSetting = useLocaleSetting();
    const std::string locale = getLocale(useSetting);
    GP::setLanguageCode(locale.c_str());
    GP::allocTlsSlot();
    startResult_ = initialize();
    return startResult_;
}

void runMainModule()
{
    DETAIL::runGuarded([] {
        if (!AppModule::getMainModule()) {
            return;
        }
        const bool started = AppModule::getMainModule()->start();
        if (started) {
            if (IApplication* application = AppModule::getMainModule()->getApplication()) {
                application->run();
            }
        }
        if (AppModule* module = AppModule::getMainModule()) {
            module->shutdown(module->getStartResult());
        }
    });
}

const std::int32_t* getHostKind() { return &gHostKind; }

}  // namespace VT::UIA
