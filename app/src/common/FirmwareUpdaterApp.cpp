#include "vt/app/FirmwareUpdaterApp.h"

#include <cstdio>

#include "vt/app/FirmwareUpdaterConfig.h"
#include "vt/app/UpdateWizardMainWidget.h"
#include "vt/gp/Alert.h"
#include "vt/gp/Log.h"
#include "vt/gp/ModuleResources.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/SingleInstance.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/StyleSheetManager.h"
#include "vt/vwl/Window.h"

namespace VT {
namespace {
const char* const quitQuestion =
    "An update is currently in progress. Interrupting the update process may damage "
    "the device.\nDo you really want to quit ?";
// The main window tells the wizard when its picture reached the screen. Paint comes after every
// input that is waiting, so a click queued while the UI thread was busy is handled first.
class MainWindow : public VWL::Window<UIA::StandaloneWindow> {
public:
    explicit MainWindow(std::weak_ptr<UpdateWizardMainWidget> wizard) : wizard_(std::move(wizard)) {}

    bool handleEvent(std::int32_t code, void* data) override
    {
        const bool answer = VWL::Window<UIA::StandaloneWindow>::handleEvent(code, data);
        if (code == UIA::EventCode::Paint) {
            if (const auto wizard = wizard_.lock()) {
                wizard->pageShown();
            }
        }
        return answer;
    }

private:
    std::weak_ptr<UpdateWizardMainWidget> wizard_;
};

}  // namespace

FirmwareUpdaterApp::FirmwareUpdaterApp(FirmwareUpdaterConfig* config_) : config(config_) {}

FirmwareUpdaterApp::~FirmwareUpdaterApp()
{
    showAbout = nullptr;
    wizard_.reset();
}

bool FirmwareUpdaterApp::initialize()
{
    setName(config->applicationTitle.c_str());
    if (!UIA::Application::initialize()) {
        return false;
    }
    if (UIA::forwardToRunningInstance(config->instanceId.c_str(), 0)) {
        return false;
    }
    VWL::getStyleSheetManager().setStyleSheet("FirmwareUpdaterStyles.txt");

    wizard_ = std::make_shared<UpdateWizardMainWidget>(
        config->deviceName, config->productPicture, config->productCode, config->updaterName,
        config->applicationTitle, config->legalNotice, config->updaterVersion, config->contributors[0],
        config->contributors[1], config->contributors[2], config->contributors[3], config->contributors[4]);
    std::shared_ptr<UpdateWizardMainWidget> wizard = wizard_;
    showAbout = [wizard] { wizard->showAbout(); };
    wizard_->connectCallbacks(config->rescan, config->enterDfuMode, config->isInDfuMode, config->startUpgrade,
                              config->getVersions);

    auto* window = new MainWindow(wizard_);
    window->setAutoDelete(true);
    window->setRootWidget(wizard_, vt::symbol("FirmwareUpdaterMainWidget"));

    UIA::WindowCreationParams params;
    params.setTitle(config->windowTitle.c_str());
    params.rect = GP::Rect{0, 0, 627, 335};
    params.flags |= UIA::WindowCreationParams::SizeGiven | UIA::WindowCreationParams::ClientSize;
    params.style = UIA::WindowCreationParams::FixedFrame;
    if (!window->create(params)) {
        // No system window came of it: nothing will delete the object for us, and without a window
        // nothing would ever end the loop, so the program ends instead of waiting unseen.
        delete window;
        GP::logMessage(2, "The updater's window could not be created.\n");
        std::fputs("The updater's window could not be created.\n", stderr);
        return false;
    }
    window->setIcon(GP::getModuleHandle(), 1);
    window->show(true);
    return true;
}

void FirmwareUpdaterApp::shutdown(bool startResult)
{
    // The worker stores its outcome into the wizard's result, which goes with the application. On
    // every road to here (a confirmed quit has stopped it already; a lost display or a quit from
    // elsewhere has not) it is awaited for a moment and then told to store nothing.
    if (config && config->stopWorker) {
        config->stopWorker();
    }
    if (UIA::StandaloneWindow* window = getMainWindow()) {
        window->destroy();
    }
    UIA::Application::shutdown(startResult);
}

bool FirmwareUpdaterApp::handleEvent(std::int32_t code, void* data)
{
    if (code == UIA::EventCode::Command && data) {
        switch (static_cast<const UIA::CommandEventData*>(data)->command) {
        case commandAbout:
            if (showAbout) {
                showAbout();
            }
            return true;
        case commandSupport:
        case commandWebSite:
            // No menu, key or button issues them; there is no web site to open.
            return true;
        default:
            return UIA::Application::handleEvent(code, data);
        }
    }
    if (code == UIA::EventCode::QuitQuery && data) {
        if (!config->isRunning()) {
            return UIA::Application::handleEvent(code, data);
        }
        const std::int32_t answer =
            GP::showAlert(quitQuestion, GP::alertYesNo, GP::answerNo, GP::alertIconQuestion, nullptr);
        // Only a Yes confirms: No, and a box that could not be shown (it answers Ok), keep the update.
        if (answer == GP::answerYes) {
            config->stopWorker();
        } else {
            static_cast<UIA::AllowEventData*>(data)->allow = 0;
        }
        return true;
    }
    return UIA::Application::handleEvent(code, data);
}

}  // namespace VT
