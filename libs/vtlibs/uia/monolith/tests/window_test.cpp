// Framework windows on a real X server (a private Xvfb): creation, painting from a picture, input
// as events, the close road, and the single-instance guard between two processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/WindowClasses.h"
#include "linux/WindowImplWin32.h"
#include "os/msg/Window.h"
#include "os/x11/SystemDisplay.h"
#include "os/x11/testing/Xvfb.h"
#include "vt/gp/Path.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/DeviceContext.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Picture.h"
#include "vt/uia/SingleInstance.h"
#include "vt/uia/Window.h"

using namespace VT::UIA;
namespace msg = os::msg;
namespace testkit = os::x11::testkit;

namespace {

class TestModule : public AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
TestModule gModule;  // the first module of the program: the main one

class TestApp : public Application {
public:
    bool handleWindowEvent(std::int32_t code, void* data, StandaloneWindow* source) override
    {
        if (code == EventCode::QuitQuery) {
            ++quitQueries;
            static_cast<AllowEventData*>(data)->allow = allowQuit ? 1 : 0;
            return true;
        }
        if (code == EventCode::OpenPath) {
            opened.push_back(static_cast<OpenPathEventData*>(data)->path->getFullPath());
            return true;
        }
        return Application::handleWindowEvent(code, data, source);
    }
    bool allowQuit = true;
    int quitQueries = 0;
    std::vector<std::string> opened;
};

struct Seen {
    std::int32_t code;
    MouseEventData mouse;
    KeyEventData key;
    std::string text;
};

class TestWindow : public StandaloneWindow {
public:
    // A window object goes only after its system window.
    ~TestWindow() override { destroy(); }
    bool handleEvent(std::int32_t code, void* data) override
    {
        Seen s{code, {}, {}, {}};
        if (code == EventCode::MouseButton) {
            s.mouse = *static_cast<MouseEventData*>(data);
        } else if (code == EventCode::KeyDown || code == EventCode::KeyUp) {
            s.key = *static_cast<KeyEventData*>(data);
        } else if (code == EventCode::TextInput) {
            s.text = static_cast<TextEventData*>(data)->text;
        }
        seen.push_back(s);
        if (code == EventCode::Paint && picture) {
            (*static_cast<DeviceContext**>(data))->drawPicture(*picture, false);
            ++paints;
            return true;
        }
        return StandaloneWindow::handleEvent(code, data);
    }
    std::vector<Seen> only(std::int32_t code) const
    {
        std::vector<Seen> out;
        for (const Seen& s : seen) {
            if (s.code == code) {
                out.push_back(s);
            }
        }
        return out;
    }
    std::vector<Seen> seen;
    const Picture* picture = nullptr;
    int paints = 0;
};

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        display = os::x11::connect(testkit::Xvfb::shared().name());
        ASSERT_TRUE(display);
        msg::setDisplay(display.get());
        ASSERT_TRUE(DETAIL::registerWindowClasses());
        DETAIL::buildKeyTables();
        app = new TestApp;
        ASSERT_TRUE(gModule.setApplication(app));
    }
    void TearDown() override
    {
        gModule.releaseApplication();
        DETAIL::unregisterWindowClasses();
        msg::setDisplay(nullptr);
    }

    // A fixed window of the updater's client size at a known place.
    std::unique_ptr<TestWindow> open(const char* title)
    {
        auto w = std::make_unique<TestWindow>();
        WindowCreationParams p;
        p.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize |
                  WindowCreationParams::PositionGiven;
        p.style = WindowCreationParams::FixedFrame;
        p.rect = VT::GP::Rect{100, 100, 100 + 627, 100 + 335};
        p.setTitle(title);
        EXPECT_TRUE(w->create(p));
        return w;
    }
    bool showAndPaint(TestWindow& w)
    {
        w.show(true);
        const testkit::XWindow xid = xidOf(w);
        return testkit::pumpUntil([&] { return client.viewable(xid) && !w.only(EventCode::Paint).empty(); });
    }
    testkit::XWindow xidOf(TestWindow& w)
    {
        return client.findWindow(msg::windowTitle(DETAIL::systemWindowOf(w)));
    }

    std::unique_ptr<msg::Display> display;
    testkit::Client client{testkit::Xvfb::shared().name()};
    TestApp* app = nullptr;
};

TEST_F(Windows, CreatedWindowHasItsClientSizeTitleAndFixedFrameAndShowsItsPictureExactly)
{
    auto w = open("The updater \xE2\x9C\x93");
    EXPECT_EQ(app->getMainWindow(), w.get());
    EXPECT_EQ(w->getSize(true), (VT::GP::Point{627, 335}));
    Picture picture;
    ASSERT_TRUE(picture.resize(627, 335, true));
    for (std::int32_t y = 0; y < 335; ++y) {
        for (std::int32_t x = 0; x < 627; ++x) {
            *picture.pixelAt(x, y) = 0xFF000000u | static_cast<std::uint32_t>((x * 131 + y * 7) & 0xFFFFFF);
        }
    }
    w->picture = &picture;
    ASSERT_TRUE(showAndPaint(*w));
    EXPECT_EQ(w->only(EventCode::AboutToShow).size(), 1u);
    const testkit::XWindow xid = xidOf(*w);
    EXPECT_TRUE(client.fixedAt(xid, 627, 335));
    int x = 0, y = 0;
    ASSERT_TRUE(client.originOf(xid, x, y));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    const auto shown = client.readPixels(xid, 0, 0, 627, 335);
    ASSERT_EQ(shown.size(), 627u * 335u);
    int wrong = 0;
    for (std::int32_t yy = 0; yy < 335; ++yy) {
        for (std::int32_t xx = 0; xx < 627; ++xx) {
            wrong += shown[static_cast<std::size_t>(yy) * 627 + xx] != (*picture.pixelAt(xx, yy) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(wrong, 0);
    w->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, ClicksAndDoubleClicksArriveAsMouseButtonEventsInClientCoordinates)
{
    auto w = open("clicks");
    ASSERT_TRUE(showAndPaint(*w));
    client.click(100 + 30, 100 + 40);
    client.click(100 + 31, 100 + 41);
    client.click(100 + 300, 100 + 200, 3);
    ASSERT_TRUE(testkit::pumpUntil([&] { return w->only(EventCode::MouseButton).size() == 6; }));
    const auto b = w->only(EventCode::MouseButton);
    struct Expect {
        std::int32_t x, y, button, action;
    };
    const Expect expected[] = {{30, 40, 1, 1}, {30, 40, 1, 2},   {31, 41, 1, 3},
                               {31, 41, 1, 2}, {300, 200, 2, 1}, {300, 200, 2, 2}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(b[i].mouse.x, expected[i].x) << i;
        EXPECT_EQ(b[i].mouse.y, expected[i].y) << i;
        EXPECT_EQ(b[i].mouse.button, expected[i].button) << i;
        EXPECT_EQ(b[i].mouse.action, expected[i].action) << i;
    }
    w->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, KeysArriveWithKeyCodesModifiersAndCharactersBeyondTheBmpAsOneCharacter)
{
    auto w = open("keys");
    ASSERT_TRUE(showAndPaint(*w));
    w->getImpl()->setFocus();  // a window is shown without taking the focus
    ASSERT_TRUE(testkit::pumpUntil([&] { return !w->only(EventCode::FocusIn).empty(); }));
    client.tap(testkit::keys::a, {testkit::keys::shiftLeft});
    client.tap(testkit::keys::f1 + 4, {testkit::keys::controlLeft});
    client.tap(testkit::keys::left);
    client.typeCharacter(U'\U0001F600');
    ASSERT_TRUE(testkit::pumpUntil([&] { return w->only(EventCode::TextInput).size() == 2; }));
    std::vector<std::int32_t> downs;
    for (const Seen& s : w->only(EventCode::KeyDown)) {
        downs.push_back(s.key.key);
    }
    const std::vector<std::int32_t> expected{Modifier::Shift | 0,  // Shift itself has no key code
                                             Modifier::Shift | 'A', Modifier::Ctrl | 0,
                                             Modifier::Ctrl | (KeyCode::F1 + 4), KeyCode::Left};
    EXPECT_EQ(downs, expected);
    const auto texts = w->only(EventCode::TextInput);
    EXPECT_EQ(texts[0].text, "A");
    EXPECT_EQ(texts[1].text, "\xF0\x9F\x98\x80");
    EXPECT_EQ(w->only(EventCode::KeyDown)[1].key.physicalKey, 'A');
    w->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, CloseButtonAsksTheApplicationAndAnAcceptedCloseForgetsTheMainWindow)
{
    auto w = std::make_unique<TestWindow>();
    auto* raw = w.get();
    w->setAutoDelete(true);
    WindowCreationParams p;
    p.flags =
        WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize | WindowCreationParams::TitleGiven;
    p.rect = VT::GP::Rect{0, 0, 200, 100};
    p.setTitle("closing");
    ASSERT_TRUE(w->create(p));
    ASSERT_TRUE(showAndPaint(*w));
    const testkit::XWindow xid = xidOf(*w);
    auto requestClose = [&] { client.requestClose(xid); };
    app->allowQuit = false;
    requestClose();
    ASSERT_TRUE(testkit::pumpUntil([&] { return app->quitQueries == 1; }));
    EXPECT_EQ(app->getMainWindow(), raw);
    EXPECT_TRUE(client.viewable(xid));
    EXPECT_FALSE(app->isQuitRequested());

    app->allowQuit = true;
    w.release();  // auto-delete: the window deletes itself once its system window is gone
    requestClose();
    ASSERT_TRUE(testkit::pumpUntil([&] { return app->quitQueries == 2 && app->isQuitRequested(); }));
    // The destroyed window is no longer the application's main window.
    EXPECT_EQ(app->getMainWindow(), nullptr);
    EXPECT_TRUE(testkit::waitUntil([&] { return client.findWindow("closing") == 0; }));
}

constexpr const char* kIdentity = "framework single instance test";
constexpr const char* kChildVariable = "VT_UIA_INSTANCE_CHILD";

TEST_F(Windows, ASecondStartHandsOverItsArgumentBringsTheRunningWindowForwardAndStops)
{
    auto main = open("the running updater");
    ASSERT_TRUE(showAndPaint(*main));
    EXPECT_FALSE(forwardToRunningInstance(kIdentity, 0));
    // Focus elsewhere, in another program, so that being brought forward shows.
    main->getImpl()->setFocus();
    ASSERT_TRUE(testkit::pumpUntil([&] { return !main->only(EventCode::FocusIn).empty(); }));
    client.takeFocus();
    ASSERT_TRUE(testkit::pumpUntil([&] { return !main->only(EventCode::FocusOut).empty(); }));
    main->seen.clear();

    const std::string file = ::testing::TempDir() + "forwarded file.txt";
    std::ofstream(file) << "x";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kChildVariable, testkit::Xvfb::shared().name().c_str(), 1);
        ::execl("/proc/self/exe", "window_test", file.c_str(), "--gtest_filter=SecondInstance.*", nullptr);
        ::_exit(127);
    }
    int status = -1;
    ASSERT_TRUE(testkit::pumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(app->opened, std::vector<std::string>{file});
    EXPECT_TRUE(testkit::pumpUntil([&] { return !main->only(EventCode::FocusIn).empty(); }));
    main->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

// The second start, run by the test above in a process of its own.
TEST(SecondInstance, ForwardsAndIsToldToStop)
{
    const char* name = std::getenv(kChildVariable);
    if (!name) {
        GTEST_SKIP() << "started by Windows.ASecondStart...";
    }
    auto display = os::x11::connect(name);
    ASSERT_TRUE(display);
    msg::setDisplay(display.get());
    auto* app = new TestApp;
    ASSERT_TRUE(gModule.setApplication(app));
    EXPECT_TRUE(forwardToRunningInstance(kIdentity, 1));
    gModule.releaseApplication();
    msg::setDisplay(nullptr);
}

}  // namespace
