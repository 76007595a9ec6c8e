#include "vt/uia/Application.h"

#include <utility>

#include "common/ApplicationImpl.h"
#include "common/MainWindowAccess.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "vt/gp/Log.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/DragDrop.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/ScreenScaling.h"

namespace VT::UIA {

namespace DETAIL {
namespace {
MainWindowAccess* gMainWindowAccess = nullptr;
}
MainWindowAccess* setMainWindowAccess(MainWindowAccess* access)
{
    return std::exchange(gMainWindowAccess, access);
}
MainWindowAccess* mainWindowAccess() { return gMainWindowAccess; }
}  // namespace DETAIL

namespace {
// Private messages of window classes and applications: while they keep arriving the system
// timer's messages wait behind them, so the loop catches the timers up first.
constexpr std::uint32_t firstPrivate = os::msg::wm::user;
constexpr std::uint32_t lastPrivate = 0x7FFF;
}  // namespace

Application::Application()
{
    setDragDropDelegate(new WindowingDragDropDelegate);
    impl_ = DETAIL::makeApplicationImpl(*this);
}

Application::~Application()
{
    // The platform part first: its window must not outlive the timers' owner.
    impl_.reset();
}

Application* Application::getInstance()
{
    AppModule* module = AppModule::getMainModule();
    return module ? dynamic_cast<Application*>(module->getApplication()) : nullptr;
}

bool Application::sendEvent(std::int32_t code, void* data)
{
    return handleWindowEvent(code, data, mainWindow_);
}

bool Application::handleEvent(std::int32_t code, void* data)
{
    if (code != EventCode::Command ||
        static_cast<const CommandEventData*>(data)->command != CommandId::Quit) {
        return false;
    }
    AllowEventData allow;
    handleEvent(EventCode::QuitQuery, &allow);
    if (allow.allow == 1) {
        if (StandaloneWindow* window = std::exchange(mainWindow_, nullptr)) {
            if (DETAIL::MainWindowAccess* access = DETAIL::mainWindowAccess()) {
                access->destroy(*window);
            }
        }
        quitRequested_ = true;
    }
    return true;
}

std::string Application::getHostName() const { return "Standalone"; }

bool Application::handleWindowEvent(std::int32_t code, void* data, StandaloneWindow*)
{
    return handleEvent(code, data);
}

void Application::onSuspend() {}

void Application::onResume() {}

void Application::setModule(AppModule* module) { module_ = module; }

int Application::run()
{
    // A quit requested before the loop began ends it without waiting for a message first.
    if (quitRequested_) {
        os::msg::postQuitMessage(0);
    }
    os::msg::Message message;
    for (;;) {
        const int got = os::msg::getMessage(message);
        if (got < 0) {
            const std::uint32_t error = os::lastError();
            if (GP::isLogLevelEnabled(2)) {
                GP::logMessage(2, "UIA: the message loop ends: the message queue failed (error %u)\n", error);
            }
            return -1;
        }
        if (got == 0) {
            return 0;
        }
        if (message.message >= firstPrivate && message.message <= lastPrivate) {
            timers_.catchUp();
        }
        os::msg::dispatchMessage(message);
        if (quitRequested_) {
            os::msg::postQuitMessage(0);
        }
    }
}

bool Application::initialize()
{
    DETAIL::ensureMonitorsBuilt();
    return true;
}

// A later initialisation builds the monitor list again.
void Application::shutdown(bool) { DETAIL::forgetMonitors(); }

bool Application::requestQuit()
{
    quitRequested_ = true;
    DETAIL::MainWindowAccess* access = DETAIL::mainWindowAccess();
    if (mainWindow_ && access) {
        if (const os::msg::WindowHandle window = access->systemWindow(*mainWindow_)) {
            os::msg::postMessage(window, os::msg::wm::command, static_cast<os::msg::WParam>(CommandId::Quit),
                                 0);
        }
    }
    return true;
}

void Application::postToUiThread(std::function<void()> call) { impl_->postToUiThread(std::move(call)); }

void Application::setTimerBasePeriod(std::int32_t periodMs) { timers_.setBasePeriod(periodMs); }

std::int32_t Application::getTimerBasePeriod() { return timers_.basePeriod(); }

void Application::setName(const char* name) { name_ = name ? name : ""; }

void Application::onWindowDestroyed(StandaloneWindow* window)
{
    if (window && window == mainWindow_) {
        mainWindow_ = nullptr;
    }
}

}  // namespace VT::UIA
