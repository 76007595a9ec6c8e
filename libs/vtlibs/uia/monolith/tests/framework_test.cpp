// A small application on the framework, entered through the module runner as a program is: it
// starts the foundation library and the framework, runs its loop with a timer and calls posted
// from other threads, asks its quit question (refusing once), and shuts everything down in reverse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/AsyncEventTargets.h"
#include "common/WindowClasses.h"
#include "os/core/Clock.h"
#include "os/core/Thread.h"
#include "os/msg/Window.h"
#include "vt/gp/Alert.h"
#include "vt/gp/Init.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Init.h"

using namespace std::chrono_literals;
using namespace VT::UIA;

namespace {

std::vector<std::string> gLog;

struct Plan {
    std::uint32_t uiaApi = apiVersion;
    int posterThreads = 3;
    int callsPerThread = 50;
};
Plan gPlan;

// What the finished application left behind, for the test to read after its release.
struct Outcome {
    std::vector<std::vector<int>> seen;
    int offThread = -1;
    std::vector<long> tickTimes;
    int queries = 0;
    std::string languageCode;
};
Outcome gOutcome;

class SmallApp final : public Application {
public:
    bool initialize() override
    {
        if (!Application::initialize()) {
            return false;
        }
        uiThread = os::currentThreadId();
        startedAt = os::Clock::current().now();
        timer = startTimer(100, 0);  // rounded to 80 ms
        seen.resize(gPlan.posterThreads);
        for (int t = 0; t < gPlan.posterThreads; ++t) {
            posters.push_back(os::startThread([this, t] {
                for (int i = 0; i < gPlan.callsPerThread; ++i) {
                    postToUiThread([this, t, i] {
                        seen[t].push_back(i);
                        offThread += os::currentThreadId() != uiThread;
                    });
                }
            }));
        }
        gLog.push_back("app initialize");
        return true;
    }

    void shutdown(bool startResult) override
    {
        for (auto& p : posters) {
            if (p.joinable()) {
                p.join();
            }
        }
        if (timer) {
            stopTimer(timer);
            timer = nullptr;
        }
        gOutcome = {seen, offThread, tickTimes, queries, VT::GP::languageCode()};
        gLog.push_back(std::string("app shutdown ") + (startResult ? "1" : "0"));
        Application::shutdown(startResult);
    }

    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code == EventCode::Timer) {
            tickTimes.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(os::Clock::current().now() - startedAt)
                    .count());
            if (tickTimes.size() == 3 || tickTimes.size() == 5) {
                CommandEventData quit{CommandId::Quit};
                sendEvent(EventCode::Command, &quit);  // as the quit menu item would
            }
            return true;
        }
        if (code == EventCode::QuitQuery) {
            ++queries;
            static_cast<AllowEventData*>(data)->allow = queries > 1 ? 1 : 0;  // the first one is refused
            return true;
        }
        return Application::handleEvent(code, data);
    }

    std::uint32_t uiThread = 0;
    os::Clock::TimePoint startedAt;
    EventTimer* timer = nullptr;
    std::vector<std::thread> posters;
    std::vector<std::vector<int>> seen;
    int offThread = 0;
    std::vector<long> tickTimes;
    int queries = 0;
};

class SmallModule final : public AppModule {
public:
    bool initialize() override
    {
        VT::GP::init(VT::GP::makeApplicationCode("TEST"), "Small Test", VT::GP::apiVersion,
                     VT::GP::buildVersion);
        gLog.push_back("gp started");
        if (!initUIA(gPlan.uiaApi, buildVersion)) {
            gLog.push_back("uia failed");
            return false;
        }
        gLog.push_back("uia started");
        return setApplication(new SmallApp);
    }

    void shutdown(bool startResult) override
    {
        gLog.push_back(std::string("module shutdown ") + (startResult ? "1" : "0"));
        releaseApplication();
        shutdownUIA();
        gLog.push_back("uia stopped");
        VT::GP::shutdown();
        gLog.push_back("gp stopped");
    }
};
SmallModule gModule;

class SmallApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
        gLog.clear();
        gOutcome = {};
        gPlan = {};
    }
};

TEST_F(SmallApplication, RunsItsTimersCallsAndQuitQuestionAndShutsDownInReverse)
{
    {
        os::VirtualClock clock;
        os::ScopedClock scope(clock);
        runMainModule();
    }
    EXPECT_EQ(gLog,
              (std::vector<std::string>{"gp started", "uia started", "app initialize", "module shutdown 1",
                                        "app shutdown 1", "uia stopped", "gp stopped"}));
    EXPECT_EQ(gOutcome.languageCode, "FRA");
    // Every 80 ms of the process clock; the refused quit at the third tick kept the loop going, the
    // accepted one at the fifth ended it after that tick.
    EXPECT_EQ(gOutcome.tickTimes, (std::vector<long>{80, 160, 240, 320, 400}));
    EXPECT_EQ(gOutcome.queries, 2);
    std::vector<int> inOrder(gPlan.callsPerThread);
    for (int i = 0; i < gPlan.callsPerThread; ++i) {
        inOrder[i] = i;
    }
    ASSERT_EQ(gOutcome.seen.size(), static_cast<std::size_t>(gPlan.posterThreads));
    for (const auto& calls : gOutcome.seen) {
        EXPECT_EQ(calls, inOrder);
    }
    EXPECT_EQ(gOutcome.offThread, 0);
    EXPECT_FALSE(VT::GP::isInitialised());
    EXPECT_FALSE(DETAIL::windowClassesRegistered());
    EXPECT_FALSE(DETAIL::asyncEventWindow());
}

TEST_F(SmallApplication, AFailedFrameworkStartSkipsTheLoopAndStillShutsEverythingDown)
{
    // Someone else holds the name of a framework class, so the framework cannot start.
    const std::string taken = DETAIL::windowClassName(3);
    ASSERT_NE(os::msg::registerClass(os::msg::WindowClass{taken, &os::msg::defWindowProc, nullptr}), 0);
    {
        runMainModule();
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"gp started", "uia failed", "module shutdown 0", "uia stopped",
                                              "gp stopped"}));
    EXPECT_FALSE(VT::GP::isInitialised());
    EXPECT_FALSE(DETAIL::windowClassesRegistered());
    os::msg::unregisterClass(taken);
}

struct EchoingHandler final : VT::GP::IAlertHandler {
    std::int32_t show(std::string_view text, std::int32_t*, std::int32_t*, std::int32_t*,
                      const char**) override
    {
        const std::string out = "<alert>" + std::string(text) + "</alert>";
        (void)!::write(STDERR_FILENO, out.data(), out.size());
        return VT::GP::answerOk;
    }
};
EchoingHandler gEcho;

TEST_F(SmallApplication, AFrameworkVersionMismatchEndsTheProgramWithExitCodeOne)
{
    EXPECT_EXIT(
        {
            VT::GP::setAlertHandler(&gEcho);
            gPlan.uiaApi = 0x4020000;
            runMainModule();
        },
        ::testing::ExitedWithCode(1), "<alert>Error [^<]*src/common/init_uia\\.cpp:150</alert>$");
}

}  // namespace
