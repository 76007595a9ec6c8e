#pragma once
// The application's platform part: a hidden internal window of the message core whose procedure
// runs the UI-thread call queue on each WM_USER wake-up.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/ApplicationImpl.h"
#include "os/msg/Window.h"

namespace VT::UIA::DETAIL {

class ApplicationImplWin32 final : public ApplicationImpl {
public:
    explicit ApplicationImplWin32(Application& owner);
    // Destroys the internal window; calls still queued are dropped unrun.
    ~ApplicationImplWin32() override;
    ApplicationImplWin32(const ApplicationImplWin32&) = delete;
    ApplicationImplWin32& operator=(const ApplicationImplWin32&) = delete;

    void postToUiThread(std::function<void()> call) override;

    os::msg::WindowHandle window() const { return window_; }
    // "UIA_InternalWindow_" and a random UUID, made once per process.
    static const std::string& className();

    static os::msg::LResult internalWindowProc(os::msg::WindowHandle window, std::uint32_t message,
                                               os::msg::WParam wParam, os::msg::LParam lParam);

private:
    // Runs every call queued so far, each once; a call that throws is reported and the rest run.
    void runQueuedCalls();

    os::msg::WindowHandle window_;
    std::mutex lock_;
    std::vector<std::function<void()>> incoming_;  // under lock_
};

}  // namespace VT::UIA::DETAIL
