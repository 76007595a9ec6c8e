// The asynchronous event targets' window: a message-only window of the message core.
#include <string>

#include "common/AsyncEventTargets.h"
#include "common/Format.h"
#include "os/core/Thread.h"
#include "os/msg/Window.h"

namespace VT::UIA::DETAIL {
namespace {

struct AsyncWindow {
    os::msg::WindowHandle handle;
    std::uint16_t atom = 0;
    std::uint32_t thread = 0;
};
// Its address names the class, so each loaded copy of the framework has its own.
AsyncWindow gAsyncWindow;

os::msg::LResult asyncEventWindowProc(os::msg::WindowHandle window, std::uint32_t message,
                                      os::msg::WParam wParam, os::msg::LParam lParam)
{
    if (message == os::msg::wm::command) {
        dispatchAsyncEvent(static_cast<std::int32_t>(wParam), static_cast<std::uint32_t>(lParam));
        return 1;
    }
    return os::msg::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

bool createAsyncEventWindow(bool skip)
{
    if (skip || gAsyncWindow.handle) {
        return true;
    }
    const std::string name = formatWithAddress("VTAsyncEventTargetWndClass{}", &gAsyncWindow);
    if (gAsyncWindow.atom == 0) {
        gAsyncWindow.atom =
            os::msg::registerClass(os::msg::WindowClass{name, &asyncEventWindowProc, nullptr});
    }
    os::msg::CreateWindowArgs args;
    args.classAtom = gAsyncWindow.atom;
    args.title = "AsyncEventTargetWindow";
    args.width = 1;
    args.height = 1;
    args.parent = os::msg::messageOnlyParent;
    gAsyncWindow.handle = os::msg::createWindow(args);
    gAsyncWindow.thread = os::currentThreadId();
    return true;
}

void destroyAsyncEventWindow()
{
    if (gAsyncWindow.handle) {
        os::msg::destroyWindow(gAsyncWindow.handle);
    }
    if (gAsyncWindow.atom != 0) {
        os::msg::unregisterClass(gAsyncWindow.atom);
    }
    gAsyncWindow = AsyncWindow{};
}

os::msg::WindowHandle asyncEventWindow() { return gAsyncWindow.handle; }

std::uint32_t asyncEventThread() { return gAsyncWindow.thread; }

}  // namespace VT::UIA::DETAIL
