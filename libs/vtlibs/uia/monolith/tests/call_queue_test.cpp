#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/AsyncEventTargets.h"
#include "linux/ApplicationImplWin32.h"
#include "os/core/Clock.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "os/msg/Window.h"
#include "support/Targets.h"
#include "vt/gp/Log.h"
#include "vt/uia/Application.h"

using namespace VT::UIA;
namespace msg = os::msg;

namespace {

// Dispatches what the queue holds now, one message at a time; answers how many calls had run
// after each dispatch of a wake-up.
std::vector<int> dispatchWakeUps(const int& ran)
{
    std::vector<int> after;
    msg::Message m;
    while (msg::peekMessage(m, true)) {
        msg::dispatchMessage(m);
        if (m.message == msg::wm::user) {
            after.push_back(ran);
        }
    }
    return after;
}

// Log lines of level 2 while the object lives.
class CapturedLog {
public:
    CapturedLog() { VT::GP::setLogStream(VT::GP::logLevel, &text_); }
    ~CapturedLog() { VT::GP::setLogStream(VT::GP::logLevel, nullptr); }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
};

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(CallQueue, CallsPostedBeforeTheWakeUpRunTogetherInPostingOrder)
{
    Application app;
    const std::uint32_t uiThread = os::currentThreadId();
    std::vector<int> order;
    std::vector<std::uint32_t> threads;
    int ran = 0;
    std::thread([&] {
        for (int i = 1; i <= 3; ++i) {
            app.postToUiThread([&, i] {
                order.push_back(i);
                threads.push_back(os::currentThreadId());
                ++ran;
            });
        }
    }).join();
    // One wake-up per call; the first runs all three, the others find nothing.
    EXPECT_EQ(dispatchWakeUps(ran), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(threads, (std::vector<std::uint32_t>(3, uiThread)));
}

TEST(CallQueue, ACallPostedByACallRunsOnTheNextWakeUp)
{
    Application app;
    int ran = 0;
    app.postToUiThread([&] {
        ++ran;
        app.postToUiThread([&] { ++ran; });
    });
    msg::Message m;
    ASSERT_TRUE(msg::peekMessage(m, true));
    msg::dispatchMessage(m);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dispatchWakeUps(ran), (std::vector<int>{2}));
}

TEST(CallQueue, AFailingCallIsReportedOnceAndTheRestOfItsBatchRuns)
{
    CapturedLog log;
    Application app;
    int ran = 0;
    app.postToUiThread([&] {
        ++ran;
        throw std::runtime_error("first call broke");
    });
    app.postToUiThread(std::function<void()>());  // empty: a bad call
    app.postToUiThread([&] { ++ran; });
    EXPECT_EQ(dispatchWakeUps(ran), (std::vector<int>{2, 2, 2}));
    app.postToUiThread([&] { ++ran; });
    EXPECT_EQ(dispatchWakeUps(ran), (std::vector<int>{3}));  // nothing of the first batch again
    EXPECT_EQ(occurrences(log.text(), "first call broke"), 1) << log.text();
    EXPECT_EQ(occurrences(log.text(), "a call posted to the UI thread failed"), 2) << log.text();
}

TEST(CallQueue, CallsStillQueuedAtDestructionAreDroppedUnrun)
{
    auto witness = std::make_shared<int>(0);
    {
        Application app;
        app.postToUiThread([witness] { ++*witness; });
        EXPECT_EQ(witness.use_count(), 2);
    }
    EXPECT_EQ(*witness, 0);
    EXPECT_EQ(witness.use_count(), 1);
    msg::Message m;
    while (msg::peekMessage(m, true)) {
        msg::dispatchMessage(m);  // the wake-up of a window that is gone reaches nothing
    }
    EXPECT_EQ(*witness, 0);
}

// Several threads post at once while the UI thread runs its loop: every call runs once, on the UI
// thread, each thread's calls in their order.
TEST(CallQueue, CallsFromManyThreadsRunOnceEachInTheirOrder)
{
    constexpr int threadCount = 4;
    constexpr int callCount = 250;
    Application app;
    const std::uint32_t uiThread = os::currentThreadId();
    std::vector<std::vector<int>> seen(threadCount);
    int offThread = 0;

    std::vector<std::thread> posters;
    for (int t = 0; t < threadCount; ++t) {
        posters.push_back(os::startThread([&, t] {
            for (int i = 0; i < callCount; ++i) {
                app.postToUiThread([&, t, i] {
                    seen[t].push_back(i);
                    offThread += os::currentThreadId() != uiThread;
                });
            }
        }));
    }
    std::thread finisher = os::startThread([&] {
        for (auto& p : posters) {
            p.join();
        }
        app.postToUiThread([&] { app.requestQuit(); });
    });
    EXPECT_EQ(app.run(), 0);
    finisher.join();

    std::vector<int> expected(callCount);
    for (int i = 0; i < callCount; ++i) {
        expected[i] = i;
    }
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(seen[t], expected) << "thread " << t;
    }
    EXPECT_EQ(offThread, 0);
}

// "UIA_InternalWindow_" and the text form of a version-4 UUID: lower-case hexadecimal in groups of
// 8-4-4-4-12, the version digit 4, the variant digit one of 8, 9, a, b.
bool isRandomUuidName(const std::string& name)
{
    const std::string prefix = "UIA_InternalWindow_";
    if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 36) {
        return false;
    }
    const std::string uuid = name.substr(prefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (uuid[i] == '-') || (!dash && !std::strchr("0123456789abcdef", uuid[i]))) {
            return false;
        }
    }
    return uuid[14] == '4' && std::strchr("89ab", uuid[19]);
}

// The queue's window: a top-level window of its own class, named and titled
// "UIA_InternalWindow_" and a random version-4 UUID; every application of the process shares it.
TEST(CallQueue, RunsThroughAnInternalWindowNamedWithARandomUuid)
{
    Application app;
    DETAIL::ApplicationImplWin32 impl(app);
    const std::string& name = DETAIL::ApplicationImplWin32::className();
    EXPECT_TRUE(isRandomUuidName(name)) << name;
    ASSERT_TRUE(msg::isWindow(impl.window()));
    EXPECT_EQ(msg::windowClassName(impl.window()), name);
    EXPECT_EQ(msg::windowTitle(impl.window()), name);
    EXPECT_FALSE(msg::parentWindow(impl.window()));
}

class AsyncTargets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DETAIL::createAsyncEventWindow(false)); }
    void TearDown() override
    {
        DETAIL::asyncTargetRegistry().clear();
        DETAIL::destroyAsyncEventWindow();
    }
};

TEST_F(AsyncTargets, APostedCommandReachesTheTargetOfItsKey)
{
    const msg::WindowHandle window = DETAIL::asyncEventWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(msg::parentWindow(window), msg::messageOnlyParent);
    EXPECT_EQ(msg::windowTitle(window), "AsyncEventTargetWindow");
    EXPECT_EQ(msg::windowClassName(window).rfind("VTAsyncEventTargetWndClass", 0), 0u);
    EXPECT_EQ(DETAIL::asyncEventThread(), os::currentThreadId());

    test::RecordingTarget target, added;
    target.onEvent = [&](test::RecordingTarget&, std::int32_t, void* data) {
        EXPECT_NE(data, nullptr);
        // The registry's lock is held here and may be taken again.
        std::lock_guard<std::recursive_mutex> g(DETAIL::asyncTargetRegistryLock());
        DETAIL::asyncTargetRegistry()[9] = &added;
        return true;
    };
    DETAIL::asyncTargetRegistry()[7] = &target;

    EXPECT_EQ(msg::sendMessage(window, msg::wm::command, 4242, 8), 1);  // no target: nothing
    EXPECT_TRUE(target.received.empty());
    ASSERT_TRUE(msg::postMessage(window, msg::wm::command, 4242, 7));
    ASSERT_TRUE(msg::postMessage(window, msg::wm::command, 77, 9));
    msg::Message m;
    while (msg::peekMessage(m, true)) {
        msg::dispatchMessage(m);
    }
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0].code, 4242);
    ASSERT_EQ(added.received.size(), 1u);
    EXPECT_EQ(added.received[0].code, 77);
}

TEST_F(AsyncTargets, ShutDownRemovesWindowAndClassAndMayRepeat)
{
    const msg::WindowHandle window = DETAIL::asyncEventWindow();
    const std::string name = msg::windowClassName(window);
    ASSERT_TRUE(DETAIL::createAsyncEventWindow(false));  // already there: the same window
    EXPECT_EQ(DETAIL::asyncEventWindow(), window);
    DETAIL::destroyAsyncEventWindow();
    EXPECT_FALSE(msg::isWindow(window));
    msg::WindowClass cls;
    EXPECT_FALSE(msg::classInfo(name, cls));
    DETAIL::destroyAsyncEventWindow();
    EXPECT_TRUE(DETAIL::createAsyncEventWindow(true));
    EXPECT_FALSE(DETAIL::asyncEventWindow());
}

}  // namespace
