#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"
#include "support/TestWindow.h"

using namespace std::chrono_literals;
using namespace os::msg;
using os::msg::test::TestWindow;

namespace {

// Timer messages the queue holds now, taken and dispatched.
std::vector<Message> takeTimers()
{
    std::vector<Message> out;
    Message m;
    while (peekMessage(m, true)) {
        if (m.message == wm::timer) {
            out.push_back(m);
            dispatchMessage(m);
        }
    }
    return out;
}

class Timers : public ::testing::Test {
protected:
    void TearDown() override { test::drainQueue(); }
    os::VirtualClock clock_{false};
    os::ScopedClock scope_{clock_};
};

TEST_F(Timers, ExpirationsCollapseIntoOneMessageAndKeepThePhase)
{
    TestWindow w;
    ASSERT_NE(setTimer(w.handle(), 7, 100, nullptr), 0u);
    EXPECT_TRUE(takeTimers().empty());

    clock_.advance(350ms);  // expired at 100, 200 and 300
    auto fired = takeTimers();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].window, w.handle());
    EXPECT_EQ(fired[0].wParam, 7u);
    EXPECT_EQ(fired[0].lParam, 0);
    EXPECT_EQ(w.count(wm::timer), 1);

    clock_.advance(49ms);  // 399: the next expiration is at 400, not 450
    EXPECT_TRUE(takeTimers().empty());
    clock_.advance(1ms);
    EXPECT_EQ(takeTimers().size(), 1u);
    EXPECT_TRUE(killTimer(w.handle(), 7));
    clock_.advance(500ms);
    EXPECT_TRUE(takeTimers().empty());
    EXPECT_FALSE(killTimer(w.handle(), 7));
}

TEST_F(Timers, EachExpiredTimerGivesItsOwnMessageEarliestFirst)
{
    TestWindow w;
    setTimer(w.handle(), 1, 300, nullptr);
    setTimer(w.handle(), 2, 100, nullptr);
    setTimer(w.handle(), 3, 200, nullptr);
    clock_.advance(300ms);
    std::vector<WParam> ids;
    for (const auto& m : takeTimers()) {
        ids.push_back(m.wParam);
    }
    EXPECT_EQ(ids, (std::vector<WParam>{2, 3, 1}));
    for (WParam id : {1, 2, 3}) {
        killTimer(w.handle(), id);
    }
}

TEST_F(Timers, RestartingATimerReplacesItsPeriodAndClampsShortOnes)
{
    TestWindow w;
    setTimer(w.handle(), 4, 1000, nullptr);
    clock_.advance(900ms);
    setTimer(w.handle(), 4, 0, nullptr);  // restarted with the 10 ms minimum
    clock_.advance(9ms);
    EXPECT_TRUE(takeTimers().empty());
    clock_.advance(1ms);
    EXPECT_EQ(takeTimers().size(), 1u);
    clock_.advance(10ms);
    EXPECT_EQ(takeTimers().size(), 1u);
    killTimer(w.handle(), 4);
}

std::vector<std::pair<std::uintptr_t, std::uint32_t>> gProcCalls;
void recordingProc(WindowHandle window, std::uint32_t message, std::uintptr_t id, std::uint32_t time)
{
    EXPECT_FALSE(window);
    EXPECT_EQ(message, wm::timer);
    gProcCalls.emplace_back(id, time);
}

TEST_F(Timers, ThreadTimerGetsAFreshIdAndItsProcedureIsCalledByDispatch)
{
    gProcCalls.clear();
    const std::uintptr_t id = setTimer({}, 1, 40, &recordingProc);
    ASSERT_NE(id, 0u);
    const std::uintptr_t other = setTimer({}, 1, 40, &recordingProc);
    EXPECT_NE(other, id) << "a thread timer's id is chosen by the queue";
    killTimer({}, other);

    clock_.advance(40ms);
    auto fired = takeTimers();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].wParam, id);
    ASSERT_EQ(gProcCalls.size(), 1u);
    EXPECT_EQ(gProcCalls[0].first, id);
    EXPECT_EQ(gProcCalls[0].second, static_cast<std::uint32_t>(clock_.tickCountMs()));

    // Restarting under the id it was given keeps that id.
    EXPECT_EQ(setTimer({}, id, 80, &recordingProc), id);
    clock_.advance(40ms);
    EXPECT_TRUE(takeTimers().empty());
    clock_.advance(40ms);
    EXPECT_EQ(takeTimers().size(), 1u);
    EXPECT_TRUE(killTimer({}, id));
}

TEST_F(Timers, APostedLookAlikeOfATimerMessageCallsNoProcedure)
{
    gProcCalls.clear();
    const std::uintptr_t id = setTimer({}, 1, 40, &recordingProc);
    ASSERT_TRUE(postMessage({}, wm::timer, id + 1, reinterpret_cast<LParam>(&recordingProc)));
    Message m;
    ASSERT_TRUE(peekMessage(m, true));
    dispatchMessage(m);
    EXPECT_TRUE(gProcCalls.empty());
    // The genuine id with another procedure is no better.
    killTimer({}, id);
    ASSERT_TRUE(postMessage({}, wm::timer, id, reinterpret_cast<LParam>(&recordingProc)));
    ASSERT_TRUE(peekMessage(m, true));
    dispatchMessage(m);
    EXPECT_TRUE(gProcCalls.empty());
}

TEST_F(Timers, ATimerStoppedInItsOwnHandlerFiresNoMore)
{
    TestWindow w([](TestWindow& self, std::uint32_t m, WParam id, LParam) -> std::optional<LResult> {
        if (m == wm::timer) {
            killTimer(self.handle(), id);
            return 0;
        }
        return std::nullopt;
    });
    setTimer(w.handle(), 9, 30, nullptr);
    clock_.advance(30ms);
    EXPECT_EQ(takeTimers().size(), 1u);
    clock_.advance(300ms);
    EXPECT_TRUE(takeTimers().empty());
}

TEST_F(Timers, DestroyingTheWindowStopsItsTimers)
{
    WindowHandle gone;
    {
        TestWindow w;
        gone = w.handle();
        setTimer(gone, 1, 20, nullptr);
    }
    clock_.advance(100ms);
    EXPECT_TRUE(takeTimers().empty());
    os::setLastError(0);
    EXPECT_EQ(setTimer(gone, 1, 20, nullptr), 0u);
    EXPECT_EQ(os::lastError(), os::error::invalidWindowHandle);
}

TEST(TimerWaits, AWaitingLoopFollowsVirtualTime)
{
    os::VirtualClock clock;  // moves when every participant waits
    os::ScopedClock scope(clock);
    const auto start = clock.now();
    const auto realStart = std::chrono::steady_clock::now();
    const std::uintptr_t id = setTimer({}, 1, 5000, nullptr);
    Message m;
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, wm::timer);
    EXPECT_EQ(m.wParam, id);
    EXPECT_EQ(clock.now() - start, 5000ms);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 2s);
    killTimer({}, id);
}

TEST(TimerWaits, AWaitingLoopWakesForItsTimerOnTheSteadyClock)
{
    os::Clock& clock = os::Clock::current();
    ASSERT_FALSE(clock.isVirtual());
    const auto start = clock.now();
    const std::uintptr_t id = setTimer({}, 1, 30, nullptr);
    Message m;
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, wm::timer);
    EXPECT_GE(clock.now() - start, 30ms);
    killTimer({}, id);
}

TEST(TimerWaits, OnlyTheOwningThreadSetsAWindowTimer)
{
    TestWindow w;
    std::uintptr_t result = 1;
    std::uint32_t error = 0;
    std::thread other([&] {
        result = setTimer(w.handle(), 1, 10, nullptr);
        error = os::lastError();
    });
    other.join();
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(error, os::error::accessDenied);
}

}  // namespace
