#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "QueueState.h"
#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "os/msg/Paint.h"
#include "os/msg/Timer.h"
#include "support/TestWindow.h"

using namespace std::chrono_literals;
using namespace os::msg;
using os::msg::test::TestWindow;

namespace {

constexpr std::uint32_t ping = wm::user + 1;

// Real-time wait for another thread's progress that the queue does not show otherwise.
template <typename Pred> bool eventually(Pred pred)
{
    for (int i = 0; i < 5000 && !pred(); ++i) {
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

std::size_t sentWaiting()
{
    auto q = DETAIL::currentQueue();
    std::lock_guard<std::mutex> g(q->m);
    return q->sent.size();
}

class Loop : public ::testing::Test {
protected:
    void TearDown() override { test::drainQueue(); }
};

TEST_F(Loop, ReceivesSentThenPostedThenQuitThenInputThenPaintThenTimer)
{
    os::VirtualClock clock(false);
    os::ScopedClock scope(clock);
    TestWindow w;
    ASSERT_TRUE(w.handle());

    ASSERT_NE(setTimer(w.handle(), 5, 50, nullptr), 0u);
    clock.advance(60ms);
    ASSERT_TRUE(invalidateRect(w.handle(), nullptr, false));
    ASSERT_TRUE(postInputMessage(Message{w.handle(), wm::mouseMove, 0, makePointParam(3, 4), 0, {3, 4}}));
    postQuitMessage(7);
    // Posted after the quit request, still ahead of it.
    ASSERT_TRUE(postMessage(w.handle(), ping, 1, 0));
    ASSERT_TRUE(postMessage(w.handle(), ping, 2, 0));

    // Sent last, served first: before getMessage hands out anything.
    LResult sentResult = 0;
    w.handler = [](TestWindow&, std::uint32_t m, WParam, LParam) -> std::optional<LResult> {
        return m == wm::user + 9 ? std::optional<LResult>(99) : std::nullopt;
    };
    std::thread sender = os::startThread([&] { sentResult = sendMessage(w.handle(), wm::user + 9, 0, 0); });
    ASSERT_TRUE(eventually([] { return sentWaiting() == 1; }));

    std::vector<std::pair<std::uint32_t, WParam>> order;
    Message m;
    std::size_t receivedBeforeFirst = 0;
    for (int i = 0; i < 6; ++i) {
        const bool more = getMessage(m);
        if (i == 0) {
            receivedBeforeFirst = w.received().size();
        }
        EXPECT_EQ(more, m.message != wm::quit);
        order.emplace_back(m.message, m.wParam);
        dispatchMessage(m);  // the default procedure validates the paint request
    }
    sender.join();

    const std::vector<std::pair<std::uint32_t, WParam>> expected{
        {ping, 1}, {ping, 2}, {wm::quit, 7}, {wm::mouseMove, 0}, {wm::paint, 0}, {wm::timer, 5}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(sentResult, 99);
    ASSERT_GE(receivedBeforeFirst, 1u);
    EXPECT_EQ(w.received()[receivedBeforeFirst - 1].message, wm::user + 9);
    EXPECT_FALSE(peekMessage(m, true));
    killTimer(w.handle(), 5);
}

TEST_F(Loop, QuitWaitsForPostedAndIsTakenOnce)
{
    postQuitMessage(3);
    Message m;
    ASSERT_TRUE(peekMessage(m, false));
    EXPECT_EQ(m.message, wm::quit);
    ASSERT_TRUE(postMessage({}, ping, 0, 0));
    EXPECT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, ping);
    EXPECT_FALSE(m.window);
    EXPECT_FALSE(getMessage(m));
    EXPECT_EQ(m.message, wm::quit);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(peekMessage(m, true));
}

TEST_F(Loop, MessagesCarryTimeAndPointerPosition)
{
    os::VirtualClock clock(false);
    os::ScopedClock scope(clock);
    TestWindow w;
    ASSERT_TRUE(postInputMessage(Message{w.handle(), wm::lButtonDown, 1, makePointParam(-5, 9), 0, {-5, 9}}));
    clock.advance(1234ms);
    ASSERT_TRUE(postMessage(w.handle(), ping, 0, 0));
    Message m;
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, ping);
    EXPECT_EQ(m.window, w.handle());
    EXPECT_EQ(m.time, static_cast<std::uint32_t>(clock.tickCountMs()));
    EXPECT_EQ(m.point, (Point{-5, 9}));
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, wm::lButtonDown);
    EXPECT_EQ(m.time, static_cast<std::uint32_t>(clock.tickCountMs() - 1234));
}

TEST_F(Loop, PostingToAMissingWindowFails)
{
    WindowHandle gone;
    {
        TestWindow w;
        gone = w.handle();
    }
    os::setLastError(0);
    EXPECT_FALSE(postMessage(gone, ping, 0, 0));
    EXPECT_EQ(os::lastError(), os::error::invalidWindowHandle);
    EXPECT_FALSE(postMessage(WindowHandle{12345}, ping, 0, 0));
    EXPECT_FALSE(postInputMessage(Message{gone, wm::keyDown, 0, 0, 0, {}}));
}

// Several threads post while the loop blocks; each thread's messages arrive complete and in order.
class CrossThread : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { test::drainQueue(); }
};

TEST_P(CrossThread, PostsFromManyThreadsArriveInOrderAndWakeTheLoop)
{
    os::VirtualClock virtualClock;
    std::optional<os::ScopedClock> scope;
    if (GetParam()) {
        scope.emplace(virtualClock);
    }
    TestWindow w;
    constexpr int threadCount = 4;
    constexpr int perThread = 400;
    std::vector<std::thread> posters;
    for (int t = 0; t < threadCount; ++t) {
        posters.push_back(os::startThread([&, t] {
            for (int i = 0; i < perThread; ++i) {
                ASSERT_TRUE(postMessage(w.handle(), ping, static_cast<WParam>(t), i));
                if (i % 100 == 0) {
                    os::Clock::current().sleepFor(1ms);  // lets the loop drain and block again
                }
            }
        }));
    }
    std::map<WParam, LParam> next;
    Message m;
    for (int n = 0; n < threadCount * perThread; ++n) {
        ASSERT_TRUE(getMessage(m));
        ASSERT_EQ(m.message, ping);
        EXPECT_EQ(m.lParam, next[m.wParam]) << "thread " << m.wParam;
        next[m.wParam] = m.lParam + 1;
    }
    for (auto& p : posters) {
        p.join();
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(next[static_cast<WParam>(t)], perThread);
    }
    EXPECT_FALSE(peekMessage(m, true));
}

INSTANTIATE_TEST_SUITE_P(Clocks, CrossThread, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "VirtualClock" : "SteadyClock"; });

TEST_F(Loop, SendingAcrossThreadsServesCallsBothWays)
{
    // A sends to B's window; B's procedure sends back to A's window while A waits.
    TestWindow a([](TestWindow&, std::uint32_t m, WParam w, LParam) -> std::optional<LResult> {
        if (m == ping) {
            return static_cast<LResult>(w * 10);
        }
        return std::nullopt;
    });
    std::atomic<std::uintptr_t> bHandle{0};
    std::atomic<bool> stop{false};
    std::thread b = os::startThread([&] {
        TestWindow bw([&](TestWindow&, std::uint32_t m, WParam w, LParam) -> std::optional<LResult> {
            if (m == ping) {
                return sendMessage(a.handle(), ping, w + 1, 0) + 1;
            }
            return std::nullopt;
        });
        bHandle = bw.handle().value();
        Message msg;
        while (!stop) {
            if (getMessage(msg)) {
                dispatchMessage(msg);
            }
        }
    });
    ASSERT_TRUE(eventually([&] { return bHandle.load() != 0; }));
    const WindowHandle bw{bHandle.load()};
    EXPECT_EQ(sendMessage(bw, ping, 4, 0), 51);
    EXPECT_EQ(a.count(ping), 1);
    stop = true;
    ASSERT_TRUE(postMessage(bw, wm::null, 0, 0));
    b.join();
    // B's window went with its thread: the caller learns it at once.
    os::setLastError(0);
    EXPECT_EQ(sendMessage(bw, ping, 4, 0), 0);
    EXPECT_EQ(os::lastError(), os::error::invalidWindowHandle);
}

TEST_F(Loop, SenderIsReleasedWhenTheReceivingThreadEndsWithoutServing)
{
    std::atomic<std::uintptr_t> handle{0};
    std::thread owner = os::startThread([&] {
        TestWindow w;
        handle = w.handle().value();
        ASSERT_TRUE(eventually([&] {
            auto q = DETAIL::currentQueue();
            std::lock_guard<std::mutex> g(q->m);
            return !q->sent.empty();
        }));
        // Ends without pumping: the window and the queued call go with the thread.
    });
    ASSERT_TRUE(eventually([&] { return handle.load() != 0; }));
    os::setLastError(0);
    EXPECT_EQ(sendMessage(WindowHandle{handle.load()}, ping, 0, 0), 0);
    EXPECT_EQ(os::lastError(), os::error::invalidWindowHandle);
    owner.join();
}

// A descriptor wakes a blocked loop and its callback runs on the loop's thread.
class Descriptors : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
    void TearDown() override
    {
        test::drainQueue();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
};

TEST_P(Descriptors, ReadinessWakesTheLoopAndRunsTheCallbackOnItsThread)
{
    os::VirtualClock virtualClock;
    std::optional<os::ScopedClock> scope;
    if (GetParam()) {
        scope.emplace(virtualClock);
    }
    os::Clock& clock = os::Clock::current();
    const std::uint32_t loopThread = os::currentThreadId();
    std::vector<std::uint32_t> callbackThreads;
    const int id = registerDescriptor(fds_[0], POLLIN, [&](short revents) {
        EXPECT_TRUE(revents & POLLIN);
        callbackThreads.push_back(os::currentThreadId());
        char c = 0;
        while (::read(fds_[0], &c, 1) == 1) {
            postMessage({}, ping, static_cast<unsigned char>(c), 0);
        }
    });
    ASSERT_NE(id, 0);
    // Taken before the timer starts: the timer is due 200 ms after its start, not after this line.
    const auto start = clock.now();
    ASSERT_NE(setTimer({}, 1, 200, nullptr), 0u);

    std::thread writer = os::startThread([&] {
        os::Clock::current().sleepFor(100ms);
        ASSERT_EQ(::write(fds_[1], "A", 1), 1);
    });
    Message m;
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, ping);
    EXPECT_EQ(m.wParam, static_cast<WParam>('A'));
    const auto wokeAt = clock.now() - start;
    EXPECT_GE(wokeAt, 100ms);
    if (GetParam()) {
        EXPECT_LT(wokeAt, 200ms) << "virtual time ran past the descriptor event";
    }
    ASSERT_TRUE(getMessage(m));
    EXPECT_EQ(m.message, wm::timer);
    EXPECT_GE(clock.now() - start, 200ms);
    writer.join();
    EXPECT_EQ(callbackThreads, std::vector<std::uint32_t>{loopThread});
    killTimer({}, m.wParam);

    // Once unregistered, readiness no longer runs the callback.
    EXPECT_TRUE(unregisterDescriptor(id));
    EXPECT_FALSE(unregisterDescriptor(id));
    ASSERT_EQ(::write(fds_[1], "B", 1), 1);
    EXPECT_FALSE(peekMessage(m, true));
    EXPECT_EQ(callbackThreads.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Descriptors, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "VirtualClock" : "SteadyClock"; });

// A failed queue belongs to its thread for good, so each case runs on a thread of its own.
TEST_F(Loop, AFailedQueueAnswersMinusOneBeforeAnythingQueued)
{
    std::thread([] {
        ASSERT_TRUE(postMessage({}, ping, 1, 0));
        postQuitMessage(0);
        failMessageQueue(os::error::deviceNotConnected);
        Message m;
        for (int i = 0; i < 2; ++i) {
            os::setLastError(0);
            EXPECT_EQ(getMessage(m), -1);
            EXPECT_EQ(os::lastError(), os::error::deviceNotConnected);
        }
        ASSERT_TRUE(peekMessage(m, true));  // what was queued is still there for a look
        EXPECT_EQ(m.message, ping);
    }).join();
}

TEST_P(Descriptors, ALostConnectionEndsAWaitingGetMessage)
{
    os::VirtualClock virtualClock;
    std::optional<os::ScopedClock> scope;
    if (GetParam()) {
        scope.emplace(virtualClock);
    }
    int result = 0;
    std::uint32_t error = 0;
    std::thread loop = os::startThread([&] {
        const int id =
            registerDescriptor(fds_[0], POLLIN, [](short) { failMessageQueue(os::error::ioDevice); });
        Message m;
        result = getMessage(m);
        error = os::lastError();
        unregisterDescriptor(id);
    });
    std::thread writer = os::startThread([&] {
        os::Clock::current().sleepFor(50ms);
        ASSERT_EQ(::write(fds_[1], "x", 1), 1);
    });
    // On the clock: the writer's pause needs time to move while this thread waits.
    os::joinThread(writer);
    os::joinThread(loop);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, os::error::ioDevice);
}

TEST_F(Loop, DescriptorCallbackMayUnregisterAnother)
{
    int a[2];
    int b[2];
    ASSERT_EQ(::pipe2(a, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::pipe2(b, O_CLOEXEC | O_NONBLOCK), 0);
    int calls = 0;
    int second = 0;
    const int first = registerDescriptor(a[0], POLLIN, [&](short) {
        ++calls;
        unregisterDescriptor(second);
        char c;
        (void)!::read(a[0], &c, 1);
    });
    second = registerDescriptor(b[0], POLLIN, [&](short) { ++calls; });
    ASSERT_EQ(::write(a[1], "x", 1), 1);
    ASSERT_EQ(::write(b[1], "y", 1), 1);
    Message m;
    EXPECT_FALSE(peekMessage(m, true));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(unregisterDescriptor(first));
    EXPECT_EQ(registerDescriptor(-1, POLLIN, [](short) {}), 0);
    for (int fd : {a[0], a[1], b[0], b[1]}) {
        ::close(fd);
    }
}

}  // namespace
