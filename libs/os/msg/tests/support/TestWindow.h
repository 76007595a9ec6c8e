#pragma once
// A window whose procedure records what it receives and lets a test answer messages.
#include <functional>
#include <optional>
#include <vector>

#include "os/msg/Loop.h"
#include "os/msg/Window.h"

namespace os::msg::test {

struct Received {
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

class TestWindow {
public:
    // Answers a message, or nullopt to leave it to the default procedure.
    using Handler = std::function<std::optional<LResult>(TestWindow&, std::uint32_t, WParam, LParam)>;

    explicit TestWindow(Handler handler = {}, CreateWindowArgs args = {});
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    WindowHandle handle() const { return handle_; }
    const std::vector<Received>& received() const { return received_; }
    std::vector<std::uint32_t> messages() const;
    // How often `message` arrived.
    int count(std::uint32_t message) const;
    void clear() { received_.clear(); }

    Handler handler;

    static const char* className();
    static LResult proc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

private:
    WindowHandle handle_;
    std::vector<Received> received_;
};

// Takes everything the calling thread's queue holds, without dispatching, and stops its timers.
std::vector<Message> drainQueue();

}  // namespace os::msg::test
