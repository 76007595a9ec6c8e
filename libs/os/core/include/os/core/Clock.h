#pragma once
// The one seam for time: every wait the system prescribes (request time-outs, poll waits, pauses,
// ticks, joins) goes through the current Clock, so tests can run them on virtual time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace os {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    virtual bool isVirtual() const = 0;

    // Blocks on `cv` (whose mutex `lock` holds) until `pred()` is true or `deadline` has passed;
    // answers pred(). Spurious wake-ups are absorbed. The caller's notifier must notify `cv`.
    virtual bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                           TimePoint deadline, const std::function<bool()>& pred) = 0;

    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration d,
                 const std::function<bool()>& pred)
    {
        return waitUntil(lock, cv, deadlineAfter(d), pred);
    }
    void sleepUntil(TimePoint deadline);
    void sleepFor(Duration d) { sleepUntil(deadlineAfter(d)); }

    // Milliseconds since the clock's origin, as a tick counter reads them.
    std::uint64_t tickCountMs() const;

    TimePoint deadlineAfter(Duration d) const;

    // Makes the calling thread take part in this clock now, before its first wait (virtual clocks).
    virtual void attachCurrentThread() {}

    // The process's clock: the steady clock unless a test installed another.
    static Clock& current();
    // Installs `clock` (not owned) as the process's clock, or the steady clock again for nullptr.
    static void setCurrent(Clock* clock);
};

// The operating system's monotonic clock.
class SteadyClock final : public Clock {
public:
    TimePoint now() const override;
    bool isVirtual() const override { return false; }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& pred) override;
};

// Test time. It moves only when told (advance) or, with auto-advance on, when no thread taking
// part holds it back: every participant is waiting on the clock or declared idle (ScopedClockIdle),
// and each waiting one has looked at its condition again since the last participant began to wait,
// became idle or ended, so a thread woken by another runs first. Time then jumps to the earliest
// deadline among the waits. Nothing else decides it: a participant that works, or blocks where the
// clock cannot see without declaring it, holds time back for as long as it does so. A thread takes
// part from os::startThread, ScopedClock, attachCurrentThread or its first wait on the clock, until
// it ends. Should time stand still for long while waits are pending, the threads that hold it back
// are named on standard error; time still does not move for them.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(bool autoAdvance = true);
    ~VirtualClock() override;
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    TimePoint now() const override;
    bool isVirtual() const override { return true; }
    bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, TimePoint deadline,
                   const std::function<bool()>& pred) override;

    void attachCurrentThread() override;
    void advance(Duration d);
    void setAutoAdvance(bool on);

    struct State;
    static std::shared_ptr<State> stateOf(Clock& clock);

private:
    std::shared_ptr<State> state_;
};

// Starts a thread that takes part in the current clock from its first instruction, so virtual time
// never runs ahead of a thread that has been started but has not waited yet.
std::thread startThread(std::function<void()> body);

// Joins `thread`. When it takes part in the current virtual clock, the caller waits for its end on
// the clock, so time goes on for the thread's own waits meanwhile and cannot move between its end
// and the caller's return; any other thread is joined as std::thread::join does.
void joinThread(std::thread& thread);

// Declares the calling thread idle on the current virtual clock for the life of the scope, so it
// does not hold time back while it blocks where the clock cannot see: in poll() on a display or
// device descriptor, on a pipe, on a lock held by a thread that waits on the clock. Whatever wakes
// it comes at no particular virtual time; from the end of the scope it holds time back again while
// it works. Nests; does nothing on the steady clock or for a thread that takes no part.
class ScopedClockIdle {
public:
    ScopedClockIdle();
    ~ScopedClockIdle();
    ScopedClockIdle(const ScopedClockIdle&) = delete;
    ScopedClockIdle& operator=(const ScopedClockIdle&) = delete;

private:
    std::shared_ptr<VirtualClock::State> state_;
};

// Installs a clock for the life of the scope; the installing thread takes part in it.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock)
    {
        Clock::setCurrent(&clock);
        clock.attachCurrentThread();
    }
    ~ScopedClock() { Clock::setCurrent(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace os
