#include "ModalLoop.h"

#include <algorithm>

#include "os/msg/Message.h"
#include "os/msg/Timer.h"

namespace os::dialog {
namespace {
thread_local ModalLoop* innermost = nullptr;
}

ModalLoop::ModalLoop(std::function<void()> everyTick, unsigned tickMs)
    : everyTick_(std::move(everyTick)),
      tickMs_(tickMs),
      outer_(innermost)
{
    innermost = this;
}

ModalLoop::~ModalLoop()
{
    if (timer_ != 0)
        msg::killTimer(msg::WindowHandle{}, timer_);
    for (const int id : watches_)
        msg::unregisterDescriptor(id);
    innermost = outer_;
}

int ModalLoop::watch(int fd, short events, msg::DescriptorCallback onReady)
{
    const int id = msg::registerDescriptor(fd, events, std::move(onReady));
    if (id != 0)
        watches_.push_back(id);
    return id;
}

void ModalLoop::unwatch(int id)
{
    const auto it = std::find(watches_.begin(), watches_.end(), id);
    if (it == watches_.end())
        return;
    watches_.erase(it);
    msg::unregisterDescriptor(id);
}

void ModalLoop::wake() { msg::postMessage(msg::WindowHandle{}, msg::wm::null, 0, 0); }

void ModalLoop::tick(msg::WindowHandle, std::uint32_t, std::uintptr_t id, std::uint32_t)
{
    for (ModalLoop* loop = innermost; loop; loop = loop->outer_) {
        if (loop->timer_ == id) {
            if (loop->everyTick_)
                loop->everyTick_();
            return;
        }
    }
}

ModalLoop::End ModalLoop::run(const std::function<bool()>& done)
{
    if (everyTick_ && timer_ == 0)
        timer_ = msg::setTimer(msg::WindowHandle{}, 0, tickMs_, &ModalLoop::tick);
    while (!done()) {
        msg::Message m;
        // Works with either form of the answer: a truth value, or 1 / 0 / -1.
        const int got = static_cast<int>(msg::getMessage(m));
        if (got == 0) {
            quitCode_ = static_cast<int>(m.wParam);
            return End::quit;
        }
        if (got < 0)
            return End::failed;
        msg::dispatchMessage(m);
    }
    return End::done;
}

}  // namespace os::dialog
