#pragma once
// Timers of the calling thread, on a window or with a callback. An expired timer is delivered as
// one wm::timer message (wParam the timer id, lParam its procedure or 0) when nothing else is
// waiting; a timer that expired several times meanwhile still gives one message, and it keeps its
// phase. Times follow os::Clock.
#include <cstdint>

#include "os/msg/Message.h"

namespace os::msg {

using TimerProc = void (*)(WindowHandle window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);

inline constexpr std::uint32_t timerMinimumMs = 10;
inline constexpr std::uint32_t timerMaximumMs = 0x7FFFFFFF;

// With a window (of the calling thread): starts or restarts the timer `id` of that window and
// answers a non-zero value. Without a window: restarts the calling thread's timer `id` when it
// exists, otherwise starts a new one under a fresh id; answers the id. Periods are clamped to
// [timerMinimumMs, timerMaximumMs]. 0 with lastError() on failure.
std::uintptr_t setTimer(WindowHandle window, std::uintptr_t id, std::uint32_t elapseMs, TimerProc proc);
bool killTimer(WindowHandle window, std::uintptr_t id);

}  // namespace os::msg
