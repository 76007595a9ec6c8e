#include "support/MainWindow.h"

#include "vt/uia/EventCode.h"

namespace VT::UIA::test {
namespace {
const char* className()
{
    static const char* name = [] {
        os::msg::registerClass(os::msg::WindowClass{"uia-test-main-window", &FakeMainWindow::proc, nullptr});
        return "uia-test-main-window";
    }();
    return name;
}
}  // namespace

FakeMainWindow::FakeMainWindow(Application& application) : app(application)
{
    os::msg::CreateWindowArgs args;
    args.className = className();
    args.width = 100;
    args.height = 100;
    args.param = this;
    handle = os::msg::createWindow(args);
    app.setMainWindow(asMainWindow());
}

FakeMainWindow::~FakeMainWindow()
{
    if (os::msg::isWindow(handle)) {
        os::msg::destroyWindow(handle);
    }
}

os::msg::LResult FakeMainWindow::proc(os::msg::WindowHandle window, std::uint32_t message,
                                      os::msg::WParam wParam, os::msg::LParam lParam)
{
    if (message == os::msg::wm::ncCreate) {
        const auto* args = reinterpret_cast<const os::msg::CreateWindowArgs*>(lParam);
        os::msg::setWindowUserData(window, reinterpret_cast<std::intptr_t>(args->param));
        return 1;
    }
    auto* self = reinterpret_cast<FakeMainWindow*>(os::msg::windowUserData(window));
    if (!self) {
        return os::msg::defWindowProc(window, message, wParam, lParam);
    }
    switch (message) {
    case os::msg::wm::command: {
        CommandEventData command{static_cast<std::int32_t>(wParam & 0xFFFF)};
        self->app.sendEvent(EventCode::Command, &command);
        return 0;
    }
    case os::msg::wm::destroy:
        self->app.onWindowDestroyed(self->asMainWindow());
        return 0;
    default:
        if (self->onMessage && message >= os::msg::wm::keyDown) {
            self->onMessage(message, wParam);
            return 0;
        }
        return os::msg::defWindowProc(window, message, wParam, lParam);
    }
}

FakeWindowAccess::FakeWindowAccess() : previous_(DETAIL::setMainWindowAccess(this)) {}

FakeWindowAccess::~FakeWindowAccess() { DETAIL::setMainWindowAccess(previous_); }

os::msg::WindowHandle FakeWindowAccess::systemWindow(StandaloneWindow& window)
{
    FakeMainWindow* fake = FakeMainWindow::from(&window);
    return os::msg::isWindow(fake->handle) ? fake->handle : os::msg::WindowHandle{};
}

void FakeWindowAccess::destroy(StandaloneWindow& window)
{
    FakeMainWindow* fake = FakeMainWindow::from(&window);
    ++fake->destroyCalls;
    os::msg::destroyWindow(fake->handle);
}

}  // namespace VT::UIA::test
