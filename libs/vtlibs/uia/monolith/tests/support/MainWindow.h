#pragma once
// A stand-in for the framework's window, until the windows exist: a window of the message core that
// plays the application's main window. Its procedure hands WM_COMMAND to the application as the
// message router does for a command the window leaves alone, runs a test's handler for the other
// messages from WM_KEYDOWN up, and reports its destruction to the application as a window does on
// WindowDestroyed.
#include <cstdint>
#include <functional>

#include "common/MainWindowAccess.h"
#include "os/msg/Window.h"
#include "vt/uia/Application.h"

namespace VT::UIA::test {

class FakeMainWindow {
public:
    // Creates the system window and records itself as `app`'s main window.
    explicit FakeMainWindow(Application& app);
    ~FakeMainWindow();
    FakeMainWindow(const FakeMainWindow&) = delete;
    FakeMainWindow& operator=(const FakeMainWindow&) = delete;

    // The pointer the application records; it is never used as a window object.
    StandaloneWindow* asMainWindow() { return reinterpret_cast<StandaloneWindow*>(this); }
    static FakeMainWindow* from(StandaloneWindow* window)
    {
        return reinterpret_cast<FakeMainWindow*>(window);
    }

    Application& app;
    os::msg::WindowHandle handle;
    int destroyCalls = 0;  // by the application, through the access
    std::function<void(std::uint32_t message, os::msg::WParam wParam)> onMessage;

    static os::msg::LResult proc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                                 os::msg::LParam lParam);
};

// Installed for the life of the object.
class FakeWindowAccess final : public DETAIL::MainWindowAccess {
public:
    FakeWindowAccess();
    ~FakeWindowAccess() override;
    os::msg::WindowHandle systemWindow(StandaloneWindow& window) override;
    void destroy(StandaloneWindow& window) override;

private:
    DETAIL::MainWindowAccess* previous_;
};

}  // namespace VT::UIA::test
