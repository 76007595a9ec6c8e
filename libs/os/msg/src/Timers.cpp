#include <algorithm>
#include <atomic>

#include "QueueState.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"

namespace os::msg {
namespace DETAIL {

bool timerExists(ThreadQueue& queue, WindowHandle window, std::uintptr_t id, TimerProc proc)
{
    return std::any_of(queue.timers.begin(), queue.timers.end(),
                       [&](const Timer& t) { return t.window == window && t.id == id && t.proc == proc; });
}

namespace {
// Ids of timers without a window; never 0.
std::atomic<std::uintptr_t> gNextThreadTimerId{0x7F00};
}  // namespace

}  // namespace DETAIL

std::uintptr_t setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMs, TimerProc proc)
{
    if (window) {
        auto record = DETAIL::findWindow(window);
        if (!record) {
            setLastError(error::invalidWindowHandle);
            return 0;
        }
        if (record->ownerThread != currentThreadId()) {
            setLastError(error::accessDenied);
            return 0;
        }
    }
    auto queue = DETAIL::currentQueue();
    const std::uint32_t period = std::clamp(elapseMs, timerMinimumMs, timerMaximumMs);
    const Clock::TimePoint due = Clock::current().deadlineAfter(std::chrono::milliseconds(period));

    auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                           [&](const DETAIL::Timer& t) { return t.window == window && t.id == id; });
    if (it == queue->timers.end() && !window) {
        id = DETAIL::gNextThreadTimerId.fetch_add(1);
    }
    if (it != queue->timers.end()) {
        it->periodMs = period;
        it->proc = proc;
        it->due = due;
    } else {
        queue->timers.push_back(DETAIL::Timer{window, id, period, proc, due});
    }
    return window && id == 0 ? 1 : id;
}

bool killTimer(WindowHandle window, std::uintptr_t id)
{
    auto queue = DETAIL::currentQueue();
    const auto removed = std::erase_if(
        queue->timers, [&](const DETAIL::Timer& t) { return t.window == window && t.id == id; });
    if (removed == 0) {
        setLastError(error::invalidParameter);
        return false;
    }
    return true;
}

}  // namespace os::msg
