#include "os/core/Clock.h"
#include "os/core/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(VirtualClock, MovesOnlyWhenToldWithoutAutoAdvance)
{
    os::VirtualClock clock(false);
    const auto t0 = clock.now();
    clock.advance(250ms);
    EXPECT_EQ(clock.now() - t0, 250ms);
    EXPECT_EQ(clock.tickCountMs(), static_cast<std::uint64_t>((t0 + 250ms).time_since_epoch() / 1ms));

    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        os::ScopedClock scope(clock);
        clock.sleepFor(1s);
        woke = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(woke);
    clock.advance(999ms);
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    sleeper.join();
    EXPECT_TRUE(woke);
}

TEST(VirtualClock, SoleSleeperJumpsStraightToItsDeadline)
{
    os::VirtualClock clock;
    const auto t0 = clock.now();
    const auto real0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        clock.sleepFor(5s);
    }
    EXPECT_EQ(clock.now() - t0, 500s);
    EXPECT_LT(std::chrono::steady_clock::now() - real0, 2s);
}

TEST(VirtualClock, AdvancesToEarliestDeadlineWhenEveryParticipantWaits)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    const auto t0 = clock.now();
    os::Event done(os::Event::Reset::manual);
    os::Clock::TimePoint wokeAt{};
    std::thread worker = os::startThread([&] {
        clock.sleepFor(3s);
        wokeAt = clock.now();
        done.set();
    });
    // The main thread waits on the event with a longer time-out; the worker's 3 s come first.
    EXPECT_EQ(os::waitForEvent(done, 10'000), os::waitObject0);
    worker.join();
    EXPECT_EQ(wokeAt - t0, 3s);
    EXPECT_LT(clock.now() - t0, 10s);
}

TEST(VirtualClock, EventTimeOutIsVirtual)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event never(os::Event::Reset::manual);
    const auto t0 = clock.now();
    EXPECT_EQ(os::waitForEvent(never, 500), os::waitTimedOut);
    EXPECT_EQ(clock.now() - t0, 500ms);
}

TEST(VirtualClock, ParticipantThatBlocksElsewhereDoesNotHangTheOthers)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    clock.sleepFor(1ms);  // the main thread now takes part...
    const auto t0 = clock.now();
    std::thread t([&] { clock.sleepFor(2s); });
    t.join();  // ...and blocks where the clock cannot see it
    EXPECT_EQ(clock.now() - t0, 2s);
}

// A condition a thread sleeps on that, once woken, takes a while of real time to look at its
// condition again, as a thread the scheduler holds back would.
struct SlowToWake {
    std::mutex m;
    std::condition_variable cv;
    bool go = false;

    void wait(os::Clock& clock)
    {
        std::unique_lock<std::mutex> lock(m);
        clock.waitUntil(lock, cv, os::Clock::TimePoint::max(), [&] {
            if (go) {
                std::this_thread::sleep_for(20ms);
            }
            return go;
        });
    }
    void wake()
    {
        {
            std::lock_guard<std::mutex> g(m);
            go = true;
        }
        cv.notify_all();
    }
};

TEST(VirtualClock, WokenThreadAnswersBeforeTimeMoves)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event reply(os::Event::Reset::automatic);
    SlowToWake request;
    std::thread worker = os::startThread([&] {
        request.wait(clock);
        reply.set();
    });
    clock.sleepFor(10ms);  // every participant waits here: the worker is asleep on its condition
    const auto t0 = clock.now();
    request.wake();
    // In virtual time the worker answers at once; the time-out must not be reached meanwhile.
    EXPECT_EQ(os::waitForEvent(reply, 1000), os::waitObject0);
    EXPECT_EQ(clock.now(), t0);
    worker.join();
}

TEST(VirtualClock, ThreadThatWakesAnotherAndEndsDoesNotLetTimeRunAhead)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event reply(os::Event::Reset::manual);
    SlowToWake request;
    std::thread waiter = os::startThread([&] {
        request.wait(clock);
        reply.set();
    });
    std::thread waker = os::startThread([&] {
        clock.sleepFor(1s);
        request.wake();  // and ends at once: its leaving must not count as everybody asleep
    });
    const auto t0 = clock.now();
    EXPECT_EQ(os::waitForEvent(reply, 5000), os::waitObject0);
    EXPECT_EQ(clock.now() - t0, 1s);
    waker.join();
    waiter.join();
}

TEST(VirtualClock, ParticipantBusyForLongDoesNotLetTimeOutsFire)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event done(os::Event::Reset::manual);
    std::thread worker = os::startThread([&] {
        // Real work, far longer than the stall grace, with no wait on the clock in between.
        const auto until = std::chrono::steady_clock::now() + 400ms;
        volatile std::uint64_t spin = 0;
        while (std::chrono::steady_clock::now() < until) {
            spin = spin + 1;
        }
        done.set();
    });
    const auto t0 = clock.now();
    EXPECT_EQ(os::waitForEvent(done, 10'000), os::waitObject0);
    EXPECT_EQ(clock.now(), t0);
    worker.join();
}

TEST(VirtualClock, ParticipantThatPollsInsteadOfWaitingStillSeesTimeMove)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    std::atomic<bool> slept{false};
    std::thread poller = os::startThread([&] {
        while (!slept) {
            std::this_thread::yield();  // never waits on the clock, never blocks
        }
    });
    const auto t0 = clock.now();
    clock.sleepFor(1s);
    slept = true;
    poller.join();
    EXPECT_EQ(clock.now() - t0, 1s);
}

TEST(SteadyClock, SleepsRealTime)
{
    os::SteadyClock clock;
    const auto t0 = clock.now();
    clock.sleepFor(20ms);
    EXPECT_GE(clock.now() - t0, 20ms);
    EXPECT_EQ(clock.deadlineAfter(std::chrono::nanoseconds::max()), os::Clock::TimePoint::max());
}

}  // namespace
