#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/core/Event.h"
#include "os/core/Thread.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Event, ManualStaysSetAutoResetsOnWait)
{
    os::Event manual(os::Event::Reset::manual, true);
    os::Event autoEv(os::Event::Reset::automatic, true);
    EXPECT_EQ(os::waitForEvent(manual, 0), os::waitObject0);
    EXPECT_EQ(os::waitForEvent(manual, 0), os::waitObject0);
    EXPECT_EQ(os::waitForEvent(autoEv, 0), os::waitObject0);
    EXPECT_EQ(os::waitForEvent(autoEv, 0), os::waitTimedOut);
    manual.reset();
    EXPECT_FALSE(manual.isSet());
    EXPECT_EQ(os::waitForEvent(manual, 0), os::waitTimedOut);
    EXPECT_EQ(os::waitTimedOut, os::error::waitTimeout);
}

TEST(Event, WaitAnyAnswersLowestSetIndexAndConsumesOnlyIt)
{
    os::Event a(os::Event::Reset::automatic), b(os::Event::Reset::automatic);
    b.set();
    EXPECT_EQ(os::waitForEvents({&a, &b}, false, 0), os::waitObject0 + 1);
    a.set();
    b.set();
    EXPECT_EQ(os::waitForEvents({&a, &b}, false, 0), os::waitObject0);
    EXPECT_TRUE(b.isSet());
}

TEST(Event, WaitAllConsumesTogetherOrNothing)
{
    os::Event a(os::Event::Reset::automatic), b(os::Event::Reset::automatic);
    a.set();
    EXPECT_EQ(os::waitForEvents({&a, &b}, true, 0), os::waitTimedOut);
    EXPECT_TRUE(a.isSet());
    b.set();
    EXPECT_EQ(os::waitForEvents({&a, &b}, true, 0), os::waitObject0);
    EXPECT_FALSE(a.isSet());
    EXPECT_FALSE(b.isSet());
}

TEST(Event, BadListsFail)
{
    EXPECT_EQ(os::waitForEvents(std::span<os::Event* const>(), false, 0), os::waitFailed);
    os::Event a(os::Event::Reset::manual, true);
    EXPECT_EQ(os::waitForEvents({&a, nullptr}, false, 0), os::waitFailed);
}

TEST(Event, CrossThreadSetWakesWaiterOnRealClock)
{
    os::Event ev(os::Event::Reset::automatic);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ev.set();
    });
    EXPECT_EQ(os::waitForEvent(ev, os::infinite), os::waitObject0);
    setter.join();
}

TEST(Event, EachSetReleasesOneAutoResetWaiter)
{
    os::Event ev(os::Event::Reset::automatic);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            if (os::waitForEvent(ev, 5000) == os::waitObject0) {
                ++released;
            }
        });
    }
    for (int i = 0; i < 4; ++i) {
        while (ev.isSet()) {
            std::this_thread::yield();
        }
        ev.set();
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(released, 4);
}

TEST(Thread, IdsAndLastErrorsArePerThread)
{
    const std::uint32_t mine = os::currentThreadId();
    EXPECT_EQ(mine, os::currentThreadId());
    os::setLastError(os::error::accessDenied);
    std::uint32_t other = 0;
    std::uint32_t otherErrorAtStart = 1;
    std::thread([&] {
        other = os::currentThreadId();
        otherErrorAtStart = os::lastError();
        os::setLastError(os::error::genFailure);
    }).join();
    EXPECT_NE(mine, other);
    // Each thread has its own last error.
    EXPECT_EQ(otherErrorAtStart, os::error::success);
    EXPECT_EQ(os::lastError(), os::error::accessDenied);
    os::setLastError(os::error::success);
}

TEST(Thread, AForkedChildHasItsOwnId)
{
    const std::uint32_t parent = os::currentThreadId();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The forked child's only thread has the process's id.
        ::_exit(os::currentThreadId() == static_cast<std::uint32_t>(::getpid()) &&
                        os::currentThreadId() != parent
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
