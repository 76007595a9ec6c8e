// Framework windows on a real X server (a private Xvfb): creation, painting from a picture, input
// as events, the close road, and the single-instance guard between two processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/WindowClasses.h"
#include "os/msg/Menu.h"
#include "os/msg/Window.h"
#include "os/x11/SystemDisplay.h"
#include "os/x11/testing/Xvfb.h"
#include "osimpl/WindowImplWin32.h"
#include "vt/gp/ModuleResources.h"
#include "vt/gp/Path.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/Cursors.h"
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
        if (code == EventCode::QuerySizeLimits && limits.flags) {
            *static_cast<SizeLimitsEventData*>(data) = limits;
            return true;
        }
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
    SizeLimitsEventData limits;  // answered when it has flags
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
    VT::GP::Point corner{3, 4};
    w->clientToScreen(corner);
    EXPECT_EQ(corner, (VT::GP::Point{103, 104}));
    VT::GP::Rect band{10, 20, 627, 335};
    w->clientToScreenRect(band);
    EXPECT_EQ((std::vector<std::int32_t>{band.left, band.top, band.right, band.bottom}),
              (std::vector<std::int32_t>{110, 120, 727, 435}));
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

// A fixed window at (100, 100) with a 627 x 335 client area, shown, in its normal place.
TEST_F(Windows, PlacementReportsAndRestoresTheNormalPlaceThroughMaximisingAndHiding)
{
    auto w = open("placement");
    ASSERT_TRUE(showAndPaint(*w));
    DETAIL::WindowImpl& impl = *w->getImpl();
    const testkit::XWindow xid = xidOf(*w);
    WindowPlacement p;
    impl.getPlacement(p);
    EXPECT_EQ(p.showState, WindowPlacement::Normal);
    EXPECT_EQ((std::vector<std::int32_t>{p.x, p.y, p.width, p.height}),
              (std::vector<std::int32_t>{100, 100, 627, 335}));
    EXPECT_EQ(p.layer, WindowPlacement::LayerNormal);

    // Saved as maximised at another place: the window fills the work area and keeps that place as
    // the one it returns to.
    p.showState = WindowPlacement::Maximized;
    p.x = 300;
    p.y = 200;
    impl.setPlacement(p);
    EXPECT_TRUE(impl.isMaximized());
    int width = 0, height = 0;
    ASSERT_TRUE(client.sizeOf(xid, width, height));
    EXPECT_EQ(width, 1280);
    WindowPlacement maximised;
    impl.getPlacement(maximised);
    EXPECT_EQ(maximised.showState, WindowPlacement::Maximized);
    EXPECT_EQ((std::vector<std::int32_t>{maximised.x, maximised.y, maximised.width, maximised.height}),
              (std::vector<std::int32_t>{300, 200, 627, 335}));

    // Moving a maximised window moves its normal place only, and tells it its size state.
    w->seen.clear();
    impl.setFrame(VT::GP::Rect{50, 60, 50 + 627, 60 + 335}, true);
    ASSERT_TRUE(client.sizeOf(xid, width, height));
    EXPECT_EQ(width, 1280);
    EXPECT_FALSE(w->only(EventCode::Resized).empty());
    impl.restore();
    ASSERT_TRUE(testkit::waitUntil([&] {
        int x = 0, y = 0;
        return client.originOf(xid, x, y) && x == 50 && y == 60 && client.sizeOf(xid, width, height) &&
               width == 627 && height == 335;
    }));

    // A place on no monitor comes back at the corner of the nearest work area; a size larger than every
    // monitor is not taken; hidden is hidden.
    WindowPlacement away{WindowPlacement::Normal, 5000, 300, 99999, 335};
    impl.setPlacement(away);
    ASSERT_TRUE(testkit::waitUntil([&] {
        int x = 0, y = 0;
        return client.originOf(xid, x, y) && x == 0 && y == 0;
    }));
    EXPECT_EQ(w->getSize(true), (VT::GP::Point{627, 335}));
    WindowPlacement hidden{WindowPlacement::Hidden, WindowPlacement::notGiven, WindowPlacement::notGiven, 0,
                           0};
    impl.setPlacement(hidden);
    EXPECT_TRUE(testkit::waitUntil([&] { return !client.viewable(xid); }));
    impl.getPlacement(p);
    EXPECT_EQ(p.showState, WindowPlacement::Hidden);
    w->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, FullScreenCoversTheMonitorAndLeavingItGivesBackFrameSizeLimitsAndMenu)
{
    auto w = open("full screen");
    ASSERT_TRUE(showAndPaint(*w));
    const testkit::XWindow xid = xidOf(*w);
    const os::msg::MenuHandle menu = os::msg::createMenu();
    os::msg::setMenu(DETAIL::systemWindowOf(*w), menu);
    DETAIL::WindowImpl& impl = *w->getImpl();
    impl.enterFullScreen();
    EXPECT_TRUE(impl.isFullScreen());
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(testkit::waitUntil(
        [&] { return client.originOf(xid, x, y) && client.sizeOf(xid, width, height) && width == 1280; }));
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 0, 1280, 1024}));
    EXPECT_FALSE(client.fixedAt(xid, 627, 335));
    EXPECT_EQ(w->getSize(true), (VT::GP::Point{1280, 1024}));
    EXPECT_FALSE(os::msg::windowMenu(DETAIL::systemWindowOf(*w)));

    impl.leaveFullScreen();
    EXPECT_FALSE(impl.isFullScreen());
    ASSERT_TRUE(testkit::waitUntil(
        [&] { return client.originOf(xid, x, y) && client.sizeOf(xid, width, height) && width == 627; }));
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{100, 100, 627, 335}));
    EXPECT_TRUE(client.fixedAt(xid, 627, 335));
    EXPECT_EQ(os::msg::windowMenu(DETAIL::systemWindowOf(*w)), menu);
    w->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, AToolBarShownInsideTheWindowFollowsItsWidthAndKeepsItsHeight)
{
    auto bar = std::make_unique<TestWindow>();
    WindowCreationParams bp;
    bp.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize |
               WindowCreationParams::PositionGiven;
    bp.style = WindowCreationParams::FramelessPopup;
    bp.rect = VT::GP::Rect{400, 400, 400 + 120, 400 + 30};
    bp.setTitle("tool bar");
    ASSERT_TRUE(bar->create(bp));
    bar->show(true);
    const testkit::XWindow barXid = xidOf(*bar);
    ASSERT_NE(barXid, 0u);
    WindowCreationParams mp;
    mp.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize |
               WindowCreationParams::PositionGiven;
    mp.rect = VT::GP::Rect{100, 100, 100 + 300, 100 + 200};  // resizable
    mp.setTitle("with a tool bar");
    auto main = std::make_unique<TestWindow>();
    ASSERT_TRUE(main->create(mp));
    ASSERT_TRUE(showAndPaint(*main));
    const testkit::XWindow mainXid = xidOf(*main);

    bar->getImpl()->setParent(main.get());
    EXPECT_EQ(os::msg::parentWindow(DETAIL::systemWindowOf(*bar)), DETAIL::systemWindowOf(*main));
    ASSERT_TRUE(testkit::waitUntil([&] { return client.parentOf(barXid) == mainXid; }));
    bar->getImpl()->setPosition(VT::GP::Point{100, 100}, true);  // the main window's client corner
    auto& standalone = dynamic_cast<DETAIL::StandaloneWindowImpl&>(*main->getImpl());
    standalone.setToolBar(bar.get());

    main->getImpl()->setSize(VT::GP::Point{500, 260}, true);
    int width = 0, height = 0;
    EXPECT_TRUE(testkit::pumpUntil([&] { return client.sizeOf(barXid, width, height) && width == 500; }));
    EXPECT_EQ(height, 30);
    EXPECT_EQ(bar->getSize(true), (VT::GP::Point{500, 30}));
    int x = 0, y = 0;
    ASSERT_TRUE(client.originOf(barXid, x, y));
    EXPECT_EQ((std::vector<int>{x, y}), (std::vector<int>{100, 100}));

    // Hidden, it is left as it is; back on the desktop, it is a top-level window again.
    bar->show(false);
    main->getImpl()->setSize(VT::GP::Point{350, 260}, true);
    testkit::pumpUntil([&] { return main->getSize(true).x == 350; });
    EXPECT_EQ(bar->getSize(true).x, 500);
    standalone.setToolBar(nullptr);
    bar->getImpl()->setParent(nullptr);
    EXPECT_TRUE(testkit::waitUntil([&] { return client.parentOf(barXid) == client.root(); }));
    bar->destroy();
    main->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, TheIconComesFromTheProgramsResourcesInEverySizeItHolds)
{
    auto w = open("icon");
    const testkit::XWindow xid = xidOf(*w);
    ASSERT_NE(xid, 0u);
    w->setIcon(VT::GP::getModuleHandle(), 7);  // no such icon: the desktop's own stays
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(client.iconOf(xid).empty());

    w->setIcon(VT::GP::getModuleHandle(), 1);
    // The resource's two sizes as tests/data/window.ico holds them: a 16 x 16 bitmap whose top-left
    // quarter is half transparent, and a 32 x 32 PNG.
    std::vector<std::uint32_t> expected{16, 16};
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            expected.push_back(((x < 8 && y < 8 ? 0x80u : 0xFFu) << 24) | (x * 16) << 16 | (y * 16) << 8 |
                               0x40);
        }
    }
    expected.insert(expected.end(), {32, 32});
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) {
            const std::uint32_t a = (x + y) % 2 == 0 ? 0xFF : 0x30;
            expected.push_back(a << 24 | (x * 8) << 16 | (255 - y * 8) << 8 | (x + y) * 4);
        }
    }
    EXPECT_TRUE(testkit::waitUntil([&] { return client.iconOf(xid) == expected; }));
    w->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

TEST_F(Windows, AResizableWindowsSizeLimitsBecomeItsSizeHints)
{
    struct Case {
        SizeLimitsEventData limits;
        int minWidth, minHeight, maxWidth, maxHeight;
    };
    const Case cases[] = {
        {{3, 200, 100, 400, 300}, 200, 100, 400, 300},
        {{1, 200, 100, 400, 300}, 200, 100, -1, -1},
        {{2, 200, 100, 400, 300}, -1, -1, 400, 300},
        {{0, 200, 100, 400, 300}, -1, -1, -1, -1},  // not answered: no limits
    };
    for (const Case& c : cases) {
        auto w = std::make_unique<TestWindow>();
        w->limits = c.limits;
        WindowCreationParams p;
        p.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize;
        p.rect = VT::GP::Rect{0, 0, 300, 200};
        p.setTitle("limits");
        ASSERT_TRUE(w->create(p));
        const testkit::XWindow xid = xidOf(*w);
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        ASSERT_TRUE(client.sizeLimits(xid, minW, minH, maxW, maxH));
        EXPECT_EQ((std::vector<int>{minW, minH, maxW, maxH}),
                  (std::vector<int>{c.minWidth, c.minHeight, c.maxWidth, c.maxHeight}))
            << c.limits.flags;
        w->destroy();
        testkit::pumpUntil([&] { return app->isQuitRequested(); });
    }
}

TEST_F(Windows, ThePointerShowsTheCursorOfTheWindowUnderIt)
{
    auto plain = open("plain cursor");
    ASSERT_TRUE(showAndPaint(*plain));
    auto hand = std::make_unique<TestWindow>();
    WindowCreationParams p;
    p.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize |
              WindowCreationParams::PositionGiven;
    p.rect = VT::GP::Rect{800, 100, 800 + 200, 100 + 100};
    p.setTitle("hand cursor");
    ASSERT_TRUE(hand->create(p));
    ASSERT_TRUE(showAndPaint(*hand));
    const os::msg::CursorHandle handCursor = os::msg::loadCursor(os::msg::idc::hand);
    const os::msg::CursorHandle arrow = os::msg::loadCursor(os::msg::idc::arrow);
    hand->setCursor(handCursor);
    os::msg::setCursor(arrow);

    client.movePointer(850, 150);
    EXPECT_TRUE(testkit::pumpUntil([&] { return os::msg::currentCursor() == handCursor; }));
    client.movePointer(150, 150);
    EXPECT_TRUE(testkit::pumpUntil([&] { return os::msg::currentCursor() == arrow; }));
    client.movePointer(860, 160);
    EXPECT_TRUE(testkit::pumpUntil([&] { return os::msg::currentCursor() == handCursor; }));
    // Reset: the class cursor again, there too.
    hand->resetCursor();
    client.movePointer(870, 170);
    EXPECT_TRUE(testkit::pumpUntil([&] { return os::msg::currentCursor() == arrow; }));
    // A pane may put the pointer anywhere on the screen.
    setCursorPosition(VT::GP::Point{640, 500});
    EXPECT_EQ(msg::display().pointer(), (msg::Point{640, 500}));
    hand->destroy();
    plain->destroy();
    testkit::pumpUntil([&] { return app->isQuitRequested(); });
}

constexpr const char* instanceIdentity = "framework single instance test";
constexpr const char* childVariable = "VT_UIA_INSTANCE_CHILD";

TEST_F(Windows, ASecondStartHandsOverItsArgumentBringsTheRunningWindowForwardAndStops)
{
    auto main = open("the running updater");
    ASSERT_TRUE(showAndPaint(*main));
    EXPECT_FALSE(forwardToRunningInstance(instanceIdentity, 0));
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
        ::setenv(childVariable, testkit::Xvfb::shared().name().c_str(), 1);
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
    const char* name = std::getenv(childVariable);
    if (!name) {
        GTEST_SKIP() << "started by Windows.ASecondStart...";
    }
    auto display = os::x11::connect(name);
    ASSERT_TRUE(display);
    msg::setDisplay(display.get());
    auto* app = new TestApp;
    ASSERT_TRUE(gModule.setApplication(app));
    EXPECT_TRUE(forwardToRunningInstance(instanceIdentity, 1));
    gModule.releaseApplication();
    msg::setDisplay(nullptr);
}

}  // namespace
