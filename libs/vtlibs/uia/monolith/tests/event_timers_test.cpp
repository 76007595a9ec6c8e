#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "linux/EventTimerManagerWinBridge.h"
#include "os/core/Clock.h"
#include "os/msg/Loop.h"
#include "support/Targets.h"
#include "vt/uia/EventTimerManager.h"

using namespace std::chrono_literals;
using namespace VT::UIA;
using test::CountingBridge;
using test::RecordingTarget;

namespace {

class EventTimers : public ::testing::Test {
protected:
    CountingBridge::Counts bridge;
    EventTimerManager manager{std::make_unique<CountingBridge>(bridge)};
};

TEST_F(EventTimers, PeriodsRoundToTheBaseAndFireOnTheirTicks)
{
    struct Case {
        std::int32_t period;
        std::int32_t rounded;
        std::vector<int> ticks;  // of the first six
    };
    const std::vector<Case> cases{
        {0, 40, {1, 2, 3, 4, 5, 6}}, {40, 40, {1, 2, 3, 4, 5, 6}}, {60, 40, {1, 2, 3, 4, 5, 6}},
        {61, 80, {2, 4, 6}},         {80, 80, {2, 4, 6}},          {100, 80, {2, 4, 6}},
        {101, 120, {3, 6}},          {-5, 40, {1, 2, 3, 4, 5, 6}},
    };
    std::vector<RecordingTarget> targets(cases.size());
    std::vector<std::vector<int>> fired(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_NE(targets[i].startTimer(cases[i].period, 0), nullptr);
    }
    for (int tick = 1; tick <= 6; ++tick) {
        manager.tick();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (targets[i].timerEvents() > static_cast<int>(fired[i].size())) {
                fired[i].push_back(tick);
            }
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(fired[i], cases[i].ticks) << "period " << cases[i].period;
        ASSERT_FALSE(targets[i].received.empty());
        EXPECT_EQ(targets[i].received[0].period, cases[i].rounded) << "period " << cases[i].period;
    }
    // The largest period keeps the largest multiple of the base that fits.
    EXPECT_EQ(manager.roundPeriod(std::numeric_limits<std::int32_t>::max()), 2147483640);
    for (auto& t : targets) {
        t.stopTimer(t.received[0].timer);
    }
}

TEST_F(EventTimers, HigherPrioritiesFirstAndEqualOnesInStartingOrder)
{
    std::vector<std::string> order;
    auto note = [&](RecordingTarget& self, std::int32_t, void*) {
        order.push_back(self.name);
        return true;
    };
    RecordingTarget first("first 5"), low("-10"), second("second 5"), high("20");
    for (RecordingTarget* t : {&first, &low, &second, &high}) {
        t->onEvent = note;
    }
    EventTimer* a = first.startTimer(0, 5);
    EventTimer* b = low.startTimer(0, -10);
    EventTimer* c = second.startTimer(0, 5);
    EventTimer* d = high.startTimer(0, 20);
    manager.tick();
    EXPECT_EQ(order, (std::vector<std::string>{"20", "first 5", "second 5", "-10"}));
    first.stopTimer(a);
    low.stopTimer(b);
    second.stopTimer(c);
    high.stopTimer(d);
}

TEST_F(EventTimers, StoppingFromInsideADelivery)
{
    RecordingTarget self("self"), later("later"), earlier("earlier");
    EventTimer* laterTimer = nullptr;
    EventTimer* earlierTimer = earlier.startTimer(0, 10);
    self.onEvent = [&](RecordingTarget& t, std::int32_t, void* data) {
        EventTimer* mine = static_cast<TimerEventData*>(data)->timer;
        t.stopTimer(mine);
        // Still listed until its step ends, and stopping it twice changes nothing.
        EXPECT_TRUE(manager.isListed(mine));
        EXPECT_TRUE(mine->deleted);
        t.stopTimer(mine);
        later.stopTimer(laterTimer);
        earlier.stopTimer(earlierTimer);
        return true;
    };
    EventTimer* selfTimer = self.startTimer(0, 5);
    laterTimer = later.startTimer(0, 0);

    manager.tick();
    EXPECT_EQ(self.timerEvents(), 1);
    EXPECT_EQ(earlier.timerEvents(), 1);  // delivered before it was stopped
    EXPECT_EQ(later.timerEvents(), 0);    // stopped before its turn in the same tick
    EXPECT_FALSE(manager.isListed(selfTimer));
    EXPECT_FALSE(manager.hasTimers());
    EXPECT_EQ(bridge.stops, 1);

    manager.tick();
    EXPECT_EQ(self.timerEvents(), 1);
}

// A handler that stops its timer and then runs a loop of its own (a message box) ticks the timers
// again inside its delivery: the stopped timer gets nothing more, the others go on.
TEST_F(EventTimers, ATimerStoppedInItsDeliveryGetsNothingFromANestedTick)
{
    RecordingTarget self("self"), other("other");
    EventTimer* otherTimer = other.startTimer(0, 0);
    int deliveries = 0;
    self.onEvent = [&](RecordingTarget& t, std::int32_t, void* data) {
        if (deliveries++ == 0) {
            t.stopTimer(static_cast<TimerEventData*>(data)->timer);
            manager.tick();
        }
        return true;
    };
    EventTimer* selfTimer = self.startTimer(0, 5);
    manager.tick();
    EXPECT_EQ(self.timerEvents(), 1);
    EXPECT_EQ(other.timerEvents(), 2);  // in the nested tick and in the outer one
    EXPECT_FALSE(manager.isListed(selfTimer));
    other.stopTimer(otherTimer);
}

TEST_F(EventTimers, StopIgnoresNullForeignAndStaleHandles)
{
    RecordingTarget owner, other;
    EventTimer* kept = owner.startTimer(40, 0);
    other.stopTimer(kept);
    other.stopTimer(nullptr);
    EXPECT_TRUE(manager.isListed(kept));

    EventTimer* gone = owner.startTimer(40, 0);
    owner.stopTimer(gone);
    owner.stopTimer(gone);  // freed already: never read
    EXPECT_TRUE(manager.isListed(kept));
    manager.tick();
    EXPECT_EQ(owner.timerEvents(), 1);
    owner.stopTimer(kept);
    EXPECT_FALSE(manager.hasTimers());
}

TEST_F(EventTimers, TheSystemTimerRunsExactlyWhileTimersExist)
{
    RecordingTarget t;
    EventTimer* a = t.startTimer(40, 0);
    EventTimer* b = t.startTimer(80, 0);
    EXPECT_EQ(bridge.starts, 1);
    EXPECT_EQ(bridge.period, 40);
    t.stopTimer(a);
    EXPECT_TRUE(bridge.running);
    t.stopTimer(b);
    EXPECT_FALSE(bridge.running);
    EXPECT_EQ(bridge.stops, 1);
    t.stopTimer(t.startTimer(40, 0));
    EXPECT_EQ(bridge.starts, 2);
    EXPECT_EQ(bridge.stops, 2);
}

TEST_F(EventTimers, BasePeriodChangesOnlyWithoutTimersAndOnlyToAPositiveValue)
{
    RecordingTarget t;
    EventTimer* running = t.startTimer(0, 0);
    EXPECT_FALSE(manager.setBasePeriod(20));
    EXPECT_EQ(manager.basePeriod(), 40);
    t.stopTimer(running);
    EXPECT_TRUE(manager.setBasePeriod(20));
    EXPECT_EQ(manager.basePeriod(), 20);
    EXPECT_FALSE(manager.setBasePeriod(0));
    EXPECT_FALSE(manager.setBasePeriod(-40));
    EXPECT_EQ(manager.basePeriod(), 20);
    EXPECT_EQ(manager.roundPeriod(61), 60);
    t.stopTimer(t.startTimer(0, 0));
    EXPECT_EQ(bridge.period, 20);
}

TEST_F(EventTimers, AThrowingDeliveryLeavesTheListSound)
{
    RecordingTarget thrower, after;
    thrower.onEvent = [](RecordingTarget& self, std::int32_t, void* data) -> bool {
        self.stopTimer(static_cast<TimerEventData*>(data)->timer);
        throw std::runtime_error("handler failed");
    };
    EventTimer* throwing = thrower.startTimer(0, 1);
    EventTimer* next = after.startTimer(0, 0);
    EXPECT_THROW(manager.tick(), std::runtime_error);
    EXPECT_FALSE(manager.isListed(throwing));
    EXPECT_EQ(next->busy, 0);
    manager.tick();
    EXPECT_EQ(thrower.timerEvents(), 1);
    EXPECT_EQ(after.timerEvents(), 1);
    after.stopTimer(next);
}

// Catch-up on the process clock: a tick only when more than two base periods (in whole
// milliseconds) passed since the last one.
TEST(EventTimerCatchUp, RunsATickOnlyAfterMoreThanTwoBasePeriods)
{
    os::VirtualClock clock(false);
    os::ScopedClock scope(clock);
    CountingBridge::Counts counts;
    EventTimerManager manager{std::make_unique<CountingBridge>(counts)};
    RecordingTarget t;
    EventTimer* timer = t.startTimer(0, 0);

    clock.advance(80ms);
    manager.catchUp();
    EXPECT_EQ(t.timerEvents(), 0);
    clock.advance(900us);  // 80.9 ms: still 80 whole milliseconds
    manager.catchUp();
    EXPECT_EQ(t.timerEvents(), 0);
    clock.advance(100us);
    manager.catchUp();
    EXPECT_EQ(t.timerEvents(), 1);
    manager.catchUp();  // the tick just ran
    EXPECT_EQ(t.timerEvents(), 1);

    manager.tick();
    clock.advance(81ms);
    manager.catchUp();
    EXPECT_EQ(t.timerEvents(), 3);

    // Ticking that starts again after a pause counts from its new start, not from the last tick
    // before the pause: no tick at once.
    t.stopTimer(timer);
    clock.advance(10s);
    timer = t.startTimer(0, 0);
    manager.catchUp();
    EXPECT_EQ(t.timerEvents(), 3);
    clock.advance(81ms);
    manager.catchUp();
    EXPECT_EQ(t.timerEvents(), 4);
    t.stopTimer(timer);
}

// The system timer of the message core: its messages, dispatched, tick the manager; stopped and
// started again it is a new timer with a new table entry.
TEST(EventTimerSystemTimer, TicksThroughTheMessageQueueAndLeavesTheTableWhenStopped)
{
    os::VirtualClock clock(false);
    os::ScopedClock scope(clock);
    EventTimerManager manager;
    RecordingTarget t;
    auto& table = DETAIL::timerBridgeTable();

    EventTimer* timer = t.startTimer(80, 0);
    ASSERT_EQ(table.size(), 1u);
    const std::uintptr_t firstId = table[0].first;
    EXPECT_NE(firstId, 0u);
    os::msg::Message m;
    for (int i = 0; i < 4; ++i) {
        clock.advance(40ms);
        ASSERT_TRUE(os::msg::peekMessage(m, true));
        EXPECT_EQ(m.message, os::msg::wm::timer);
        os::msg::dispatchMessage(m);
    }
    EXPECT_EQ(t.timerEvents(), 2);

    t.stopTimer(timer);
    EXPECT_TRUE(table.empty());
    clock.advance(40ms);
    EXPECT_FALSE(os::msg::peekMessage(m, true));
    // A late message of the stopped timer is ignored.
    DETAIL::eventTimerProc({}, os::msg::wm::timer, firstId, 0);

    timer = t.startTimer(40, 0);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_NE(table[0].first, firstId);
    t.stopTimer(timer);
    EXPECT_EQ(t.timerEvents(), 2);
}

}  // namespace
