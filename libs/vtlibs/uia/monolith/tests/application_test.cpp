#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/msg/Loop.h"
#include "support/MainWindow.h"
#include "support/Targets.h"
#include "vt/gp/Init.h"
#include "vt/gp/Log.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"

using namespace std::chrono_literals;
using namespace VT::UIA;
using test::FakeMainWindow;
using test::FakeWindowAccess;
namespace msg = os::msg;

namespace {

constexpr std::uint32_t buttonClick = msg::wm::app + 1;  // a click the window hands to its handler

// An application whose quit query answers as told and counts how often it is asked.
class QueryingApp : public Application {
public:
    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code == EventCode::QuitQuery) {
            ++queries;
            static_cast<AllowEventData*>(data)->allow = allowQuit ? 1 : 0;
            return true;
        }
        return Application::handleEvent(code, data);
    }
    bool allowQuit = true;
    int queries = 0;
};

// This program has no module: there is no application to find and nothing to run.
TEST(ApplicationWithoutModule, NoInstanceAndTheRunnerReturnsAtOnce)
{
    EXPECT_EQ(AppModule::getMainModule(), nullptr);
    EXPECT_EQ(Application::getInstance(), nullptr);
    runMainModule();
    EXPECT_FALSE(VT::GP::tlsSlotAllocated());  // the start never ran
    EXPECT_EQ(*getHostKind(), 0);
}

// Messages below WM_USER and from the application range on are dispatched as they are; the
// private range of window classes catches starved timers up first.
TEST(ApplicationLoop, PrivateMessagesCatchStarvedTimersUpBeforeTheirDispatch)
{
    struct Case {
        std::uint32_t message;
        bool catchesUp;
    };
    for (const Case c : {Case{0x3FF, false}, Case{0x400, true}, Case{0x7FFF, true}, Case{0x8000, false}}) {
        os::VirtualClock clock(false);
        os::ScopedClock scope(clock);
        FakeWindowAccess access;
        Application app;
        FakeMainWindow window(app);
        test::RecordingTarget ticked;
        EventTimer* timer = ticked.startTimer(0, 0);
        int ticksAtDispatch = -1;
        window.onMessage = [&](std::uint32_t, msg::WParam) {
            ticksAtDispatch = ticked.timerEvents();
            app.requestQuit();
        };
        clock.advance(100ms);  // the system timer is due, but waits behind posted messages
        ASSERT_TRUE(msg::postMessage(window.handle, c.message, 0, 0));
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(ticksAtDispatch, c.catchesUp ? 1 : 0) << std::hex << c.message;
        ticked.stopTimer(timer);
    }
}

TEST(ApplicationQuit, ARequestEndsTheLoopAfterTheCurrentMessageEvenWhenTheQueryRefuses)
{
    for (const bool allow : {false, true}) {
        FakeWindowAccess access;
        QueryingApp app;
        app.allowQuit = allow;
        FakeMainWindow window(app);
        std::vector<std::string> order;
        window.onMessage = [&](std::uint32_t, msg::WParam) {
            order.push_back("button");
            app.requestQuit();
            order.push_back("after request");
        };
        ASSERT_TRUE(msg::postMessage(window.handle, buttonClick, 0, 0));
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(order, (std::vector<std::string>{"button", "after request"}));
        // The quit command posted to the main window still arrived before the loop ended.
        EXPECT_EQ(app.queries, 1);
        EXPECT_TRUE(app.isQuitRequested());
        EXPECT_EQ(window.destroyCalls, allow ? 1 : 0);
        EXPECT_EQ(app.getMainWindow(), allow ? nullptr : window.asMainWindow());
        EXPECT_EQ(msg::isWindow(window.handle), !allow);
    }
}

TEST(ApplicationQuit, TheQuitCommandAloneHonoursAVeto)
{
    FakeWindowAccess access;
    QueryingApp app;
    app.allowQuit = false;
    FakeMainWindow window(app);
    int clicksAfterVeto = 0;
    window.onMessage = [&](std::uint32_t, msg::WParam) {
        ++clicksAfterVeto;
        app.allowQuit = true;
        ASSERT_TRUE(msg::postMessage(window.handle, msg::wm::command, CommandId::Quit, 0));
    };
    ASSERT_TRUE(msg::postMessage(window.handle, msg::wm::command, CommandId::Quit, 0));
    ASSERT_TRUE(msg::postMessage(window.handle, buttonClick, 0, 0));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.queries, 2);
    EXPECT_EQ(clicksAfterVeto, 1);  // the loop ran on after the refused quit
    EXPECT_EQ(window.destroyCalls, 1);
    EXPECT_EQ(app.getMainWindow(), nullptr);
}

TEST(ApplicationQuit, OtherCommandsAndEventsAreNotConsumed)
{
    Application app;
    CommandEventData other{30001};
    EXPECT_FALSE(app.sendEvent(EventCode::Command, &other));
    AllowEventData allow;
    EXPECT_FALSE(app.sendEvent(EventCode::QuitQuery, &allow));
    EXPECT_EQ(allow.allow, 1);
    EXPECT_FALSE(app.isQuitRequested());
    // Without a main window a request only sets the flag; made before the loop, it ends the loop
    // without waiting for a message.
    EXPECT_TRUE(app.requestQuit());
    EXPECT_TRUE(app.isQuitRequested());
    msg::Message m;
    EXPECT_FALSE(msg::peekMessage(m, false));
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(msg::peekMessage(m, true));
}

// A derived application sees every event sent to it in its window-event handler, with the main
// window (or none) as the source.
TEST(ApplicationMainWindow, IsTheSourceOfEventsSentToTheApplication)
{
    struct SourceApp final : Application {
        bool handleWindowEvent(std::int32_t code, void* data, StandaloneWindow* source) override
        {
            sources.push_back(source);
            return Application::handleWindowEvent(code, data, source);
        }
        std::vector<StandaloneWindow*> sources;
    } app;
    CommandEventData other{30001};
    EXPECT_FALSE(app.sendEvent(EventCode::Command, &other));
    FakeMainWindow window(app);
    EXPECT_FALSE(app.sendEvent(EventCode::Command, &other));
    EXPECT_EQ(app.sources, (std::vector<StandaloneWindow*>{nullptr, window.asMainWindow()}));
}

TEST(ApplicationMainWindow, IsForgottenWhenTheWindowReportsItsDestruction)
{
    FakeWindowAccess access;
    Application app;
    auto window = std::make_unique<FakeMainWindow>(app);
    FakeMainWindow other(app);
    app.setMainWindow(window->asMainWindow());
    app.onWindowDestroyed(other.asMainWindow());  // not the main window: kept
    EXPECT_EQ(app.getMainWindow(), window->asMainWindow());

    // Destroyed by other code than the quit command.
    msg::destroyWindow(window->handle);
    window.reset();
    EXPECT_EQ(app.getMainWindow(), nullptr);
    app.requestQuit();  // posts to no window
    CommandEventData quit{CommandId::Quit};
    EXPECT_TRUE(app.sendEvent(EventCode::Command, &quit));  // destroys nothing
    EXPECT_EQ(other.destroyCalls, 0);
    msg::Message m;
    EXPECT_FALSE(msg::peekMessage(m, true));
}

TEST(ApplicationLoop, ALostDisplayConnectionEndsTheLoopWithAnError)
{
    std::ostringstream log;
    VT::GP::setLogStream(VT::GP::logLevel, &log);
    int result = 0;
    int clicks = 0;
    // A failed queue stays failed: a thread of its own.
    std::thread([&] {
        FakeWindowAccess access;
        Application app;
        FakeMainWindow window(app);
        window.onMessage = [&](std::uint32_t, msg::WParam) {
            ++clicks;
            msg::failMessageQueue(os::error::ioDevice);
        };
        ASSERT_TRUE(msg::postMessage(window.handle, buttonClick, 0, 0));
        ASSERT_TRUE(msg::postMessage(window.handle, buttonClick, 0, 0));
        result = app.run();
    }).join();
    VT::GP::setLogStream(VT::GP::logLevel, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(clicks, 1);
    EXPECT_NE(log.str().find("the message queue failed (error 1117)"), std::string::npos) << log.str();
}

}  // namespace
