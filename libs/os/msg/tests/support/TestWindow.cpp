#include "support/TestWindow.h"

#include <algorithm>

#include "os/msg/Paint.h"
#include "os/msg/Timer.h"

namespace os::msg::test {

const char* TestWindow::className()
{
    static const bool registered = [] {
        registerClass(WindowClass{"os-msg-test-window", &TestWindow::proc, nullptr});
        return true;
    }();
    (void)registered;
    return "os-msg-test-window";
}

TestWindow::TestWindow(Handler h, CreateWindowArgs args) : handler(std::move(h))
{
    args.className = className();
    args.param = this;
    if (args.width == 0 && args.height == 0) {
        args.width = 100;
        args.height = 80;
    }
    handle_ = createWindow(args);
}

TestWindow::~TestWindow()
{
    if (isWindow(handle_)) {
        destroyWindow(handle_);
    }
}

std::vector<std::uint32_t> TestWindow::messages() const
{
    std::vector<std::uint32_t> out;
    for (const auto& r : received_) {
        out.push_back(r.message);
    }
    return out;
}

int TestWindow::count(std::uint32_t message) const
{
    return static_cast<int>(std::count_if(received_.begin(), received_.end(),
                                          [&](const Received& r) { return r.message == message; }));
}

LResult TestWindow::proc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    auto* self = reinterpret_cast<TestWindow*>(windowUserData(window));
    if (!self && message == wm::ncCreate) {
        self = static_cast<TestWindow*>(reinterpret_cast<const CreateWindowArgs*>(lParam)->param);
        setWindowUserData(window, reinterpret_cast<std::intptr_t>(self));
    }
    if (!self) {
        return defWindowProc(window, message, wParam, lParam);
    }
    self->received_.push_back({message, wParam, lParam});
    if (self->handler) {
        if (auto answer = self->handler(*self, message, wParam, lParam)) {
            return *answer;
        }
    }
    return defWindowProc(window, message, wParam, lParam);
}

std::vector<Message> drainQueue()
{
    std::vector<Message> out;
    Message m;
    while (peekMessage(m, true)) {
        out.push_back(m);
        if (m.message == wm::paint) {
            validateRect(m.window, nullptr);
        }
        if (m.message == wm::timer) {
            killTimer(m.window, m.wParam);
        }
    }
    return out;
}

}  // namespace os::msg::test
