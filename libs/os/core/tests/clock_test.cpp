#include "os/core/Clock.h"
#include "os/core/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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

TEST(VirtualClock, JoinWaitsOnTheClockAndReturnsAtTheThreadsEnd)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    const auto t0 = clock.now();
    std::thread shortOne = os::startThread([&] { clock.sleepFor(2s); });
    std::thread longOne = os::startThread([&] { clock.sleepFor(5s); });
    os::joinThread(shortOne);  // a plain join here would hold time back for good
    // The later sleeper must not have run ahead between the end and the return.
    EXPECT_EQ(clock.now() - t0, 2s);
    os::joinThread(longOne);
    EXPECT_EQ(clock.now() - t0, 5s);
}

TEST(VirtualClock, ParticipantBlockedWithoutDeclaringHoldsTimeBack)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    const auto t0 = clock.now();
    std::atomic<bool> woke{false};
    std::thread sleeper = os::startThread([&] {
        clock.sleepFor(1s);
        woke = true;
    });
    std::this_thread::sleep_for(300ms);  // blocked where the clock cannot see, undeclared
    EXPECT_FALSE(woke);
    EXPECT_EQ(clock.now(), t0);
    os::joinThread(sleeper);
    EXPECT_EQ(clock.now() - t0, 1s);
}

TEST(VirtualClock, ParticipantDeclaredIdleLetsTimeMove)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    const auto t0 = clock.now();
    std::mutex m;
    std::condition_variable cv;
    bool woke = false;
    std::thread sleeper = os::startThread([&] {
        clock.sleepFor(2s);
        {
            std::lock_guard<std::mutex> g(m);
            woke = true;
        }
        cv.notify_all();
    });
    {
        os::ScopedClockIdle idle;  // as a thread blocked in poll() would declare itself
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return woke; });
    }
    EXPECT_EQ(clock.now() - t0, 2s);
    os::joinThread(sleeper);
}

TEST(VirtualClock, IdleThreadHoldsTimeBackAgainOnceItsScopeEnds)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    std::atomic<bool> go{false};
    os::Event left(os::Event::Reset::manual);
    os::Event done(os::Event::Reset::manual);
    std::thread worker = os::startThread([&] {
        {
            os::ScopedClockIdle idle;
            os::ScopedClockIdle nested;
            while (!go) {
                std::this_thread::yield();  // polls without waiting on the clock
            }
        }
        left.set();
        std::this_thread::sleep_for(200ms);  // works after its scope: time must stay
        done.set();
    });
    const auto t0 = clock.now();
    clock.sleepFor(1s);  // moves although the worker never waits on the clock
    EXPECT_EQ(clock.now() - t0, 1s);
    go = true;
    EXPECT_EQ(os::waitForEvent(left, os::infinite), os::waitObject0);
    EXPECT_EQ(os::waitForEvent(done, 100), os::waitObject0);
    EXPECT_EQ(clock.now() - t0, 1s);
    os::joinThread(worker);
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

// How a thread that has just woken another stops holding time: none of them may let time run
// ahead of the woken thread.
enum class WakerThen { waits, ends, becomesIdle };

class WokenThreadRunsFirst : public ::testing::TestWithParam<WakerThen> {};

TEST_P(WokenThreadRunsFirst, WhateverTheWakerDoesNext)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event reply(os::Event::Reset::manual);
    os::Event finish(os::Event::Reset::manual);
    SlowToWake request;
    std::thread waiter = os::startThread([&] {
        request.wait(clock);
        reply.set();
    });
    std::thread waker = os::startThread([&] {
        clock.sleepFor(1s);
        request.wake();
        switch (GetParam()) {
        case WakerThen::waits:
            os::waitForEvent(finish, os::infinite);
            break;
        case WakerThen::ends:
            break;
        case WakerThen::becomesIdle: {
            os::ScopedClockIdle idle;
            while (!finish.isSet()) {
                std::this_thread::sleep_for(1ms);
            }
            break;
        }
        }
    });
    const auto t0 = clock.now();
    EXPECT_EQ(os::waitForEvent(reply, 5000), os::waitObject0);
    EXPECT_EQ(clock.now() - t0, 1s);
    finish.set();
    os::joinThread(waker);
    os::joinThread(waiter);
}

INSTANTIATE_TEST_SUITE_P(VirtualClock, WokenThreadRunsFirst,
                         ::testing::Values(WakerThen::waits, WakerThen::ends, WakerThen::becomesIdle));

// Two threads hand a turn to each other a hundred times, each turn after a virtual pause, with a
// time-out far beyond it: every hand-over must be seen at its exact virtual time however the
// threads are scheduled.
TEST(VirtualClock, HandOversLandAtTheirExactTimes)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event ping(os::Event::Reset::automatic);
    os::Event pong(os::Event::Reset::automatic);
    const auto t0 = clock.now();
    constexpr int turns = 100;
    std::vector<os::Clock::Duration> seen;
    std::thread other = os::startThread([&] {
        for (int i = 0; i < turns; ++i) {
            if (os::waitForEvent(ping, 1000) != os::waitObject0) {
                return;
            }
            clock.sleepFor(3ms);
            pong.set();
        }
    });
    for (int i = 0; i < turns; ++i) {
        clock.sleepFor(2ms);
        ping.set();
        ASSERT_EQ(os::waitForEvent(pong, 1000), os::waitObject0) << "turn " << i;
        seen.push_back(clock.now() - t0);
    }
    os::joinThread(other);
    for (int i = 0; i < turns; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], (i + 1) * 5ms) << "turn " << i;
    }
}

TEST(VirtualClock, ParticipantBusyForLongDoesNotLetTimeOutsFire)
{
    os::VirtualClock clock;
    os::ScopedClock scope(clock);
    os::Event done(os::Event::Reset::manual);
    std::thread worker = os::startThread([&] {
        // Real work with no wait on the clock in between: however long it takes, time stays.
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
    os::joinThread(worker);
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
