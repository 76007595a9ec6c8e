#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <time.h>

#include <thread>

#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"
#include "support/Surfaces.h"

using namespace os;
using namespace os::x11;
using os::x11::test::Got;
using os::x11::test::RecordingWindow;
using os::x11::testkit::Client;

namespace {

constexpr int kLeft = 100, kTop = 100;

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        display = test::openDisplay();
        ASSERT_TRUE(display);
        msg::setDisplay(display.get());
        window = std::make_unique<RecordingWindow>(
            *display, msg::SurfaceSpec{.title = "input",
                                       .client = {kLeft, kTop, kLeft + 200, kTop + 150},
                                       .positionGiven = true});
        ASSERT_TRUE(test::showAndWait(*window, client));
        ASSERT_TRUE(testkit::pumpUntil([&] { return window->count(msg::wm::setFocus) == 1; }));
        window->clear();
    }
    void TearDown() override
    {
        // Nothing of one test may reach the next: no button or key stays down.
        window.reset();
        client.movePointer(1200, 1000);
    }

    // Pumps until the window got `n` messages of the kind.
    bool await(std::uint32_t message, int n = 1)
    {
        return testkit::pumpUntil([&] { return window->count(message) >= n; });
    }

    std::unique_ptr<X11Display> display;
    Client client{testkit::Xvfb::shared().name()};
    std::unique_ptr<RecordingWindow> window;
};

TEST_F(Input, ButtonsArriveWithClientCoordinatesAndButtonFlags)
{
    struct Case {
        unsigned int button;
        std::uint32_t down, up;
        msg::WParam flag;
    };
    int x = 30;
    for (const Case& c : {Case{1, msg::wm::lButtonDown, msg::wm::lButtonUp, msg::mk::lButton},
                          Case{2, msg::wm::mButtonDown, msg::wm::mButtonUp, msg::mk::mButton},
                          Case{3, msg::wm::rButtonDown, msg::wm::rButtonUp, msg::mk::rButton}}) {
        window->clear();
        client.click(kLeft + x, kTop + 40, c.button);
        ASSERT_TRUE(await(c.up)) << c.button;
        const auto down = window->only(c.down), up = window->only(c.up);
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].lParam, msg::makePointParam(static_cast<std::int16_t>(x), 40));
        EXPECT_EQ(down[0].wParam, c.flag);
        EXPECT_EQ(up[0].lParam, down[0].lParam);
        EXPECT_EQ(up[0].wParam, 0u);
        x += 40;
    }

    window->clear();
    client.key(XK_Shift_L, true);
    client.click(kLeft + 5, kTop + 6);
    client.key(XK_Shift_L, false);
    ASSERT_TRUE(await(msg::wm::lButtonUp));
    EXPECT_EQ(window->only(msg::wm::lButtonDown)[0].wParam, msg::mk::lButton | msg::mk::shift);
}

TEST_F(Input, TwoPressesWithin500MsAnd4PixelsMakeADoubleClick)
{
    struct Case {
        int dx;
        unsigned long delayMs;
        bool isDouble;
    };
    int x = 10;
    for (const Case& c : {Case{0, 0, true}, Case{4, 0, true}, Case{5, 0, false}, Case{0, 600, false}}) {
        window->clear();
        client.click(kLeft + x, kTop + 50);
        client.movePointer(kLeft + x + c.dx, kTop + 50);
        client.button(1, true, c.delayMs);
        client.button(1, false);
        ASSERT_TRUE(await(msg::wm::lButtonUp, 2));
        EXPECT_EQ(window->count(msg::wm::lButtonDblClk), c.isDouble ? 1 : 0) << c.dx << " " << c.delayMs;
        EXPECT_EQ(window->count(msg::wm::lButtonDown), c.isDouble ? 1 : 2) << c.dx << " " << c.delayMs;
        if (c.isDouble) {
            EXPECT_EQ(window->only(msg::wm::lButtonDblClk)[0].lParam,
                      msg::makePointParam(static_cast<std::int16_t>(x + c.dx), 50));
        }
        x += 40;
    }
    // A third press starts a new pair.
    window->clear();
    for (int i = 0; i < 3; ++i) {
        client.click(kLeft + 180, kTop + 20);
    }
    ASSERT_TRUE(await(msg::wm::lButtonUp, 3));
    std::vector<std::uint32_t> presses;
    for (const Got& g : window->input()) {
        if (g.message == msg::wm::lButtonDown || g.message == msg::wm::lButtonDblClk) {
            presses.push_back(g.message);
        }
    }
    EXPECT_EQ(presses, (std::vector<std::uint32_t>{msg::wm::lButtonDown, msg::wm::lButtonDblClk,
                                                   msg::wm::lButtonDown}));

    // A window whose class does not ask for double clicks gets two presses.
    RecordingWindow single(
        *display, msg::SurfaceSpec{.title = "single", .client = {400, 400, 500, 500}, .positionGiven = true},
        {}, false);
    ASSERT_TRUE(test::showAndWait(single, client));
    client.click(450, 450);
    client.click(450, 450);
    ASSERT_TRUE(testkit::pumpUntil([&] { return single.count(msg::wm::lButtonUp) == 2; }));
    EXPECT_EQ(single.count(msg::wm::lButtonDown), 2);
    EXPECT_EQ(single.count(msg::wm::lButtonDblClk), 0);
}

TEST_F(Input, WheelCarriesItsDeltaTheKeysAndTheScreenPoint)
{
    client.movePointer(kLeft + 20, kTop + 30);
    client.button(4, true);
    client.button(4, false);
    client.key(XK_Shift_L, true);
    client.button(5, true);
    client.button(5, false);
    client.key(XK_Shift_L, false);
    ASSERT_TRUE(await(msg::wm::mouseWheel, 2));
    const auto wheel = window->only(msg::wm::mouseWheel);
    EXPECT_EQ(static_cast<std::int16_t>(msg::highWord(wheel[0].wParam)), 120);
    EXPECT_EQ(msg::lowWord(wheel[0].wParam), 0);
    EXPECT_EQ(static_cast<std::int16_t>(msg::highWord(wheel[1].wParam)), -120);
    EXPECT_EQ(msg::lowWord(wheel[1].wParam), msg::mk::shift);
    EXPECT_EQ(wheel[0].lParam, msg::makePointParam(kLeft + 20, kTop + 30));
}

struct KeyCase {
    const char* name;
    KeySym key;
    std::vector<KeySym> modifiers;
    std::vector<std::pair<std::uint32_t, msg::WParam>> expected;
};

TEST_F(Input, KeysGiveVirtualKeysAndCharactersWithTheirModifiers)
{
    using namespace msg::wm;
    namespace vk = msg::vk;
    const KeyCase cases[] = {
        {"a", XK_a, {}, {{keyDown, 'A'}, {character, 'a'}, {keyUp, 'A'}}},
        {"shift+a",
         XK_a,
         {XK_Shift_L},
         {{keyDown, vk::shift}, {keyDown, 'A'}, {character, 'A'}, {keyUp, 'A'}, {keyUp, vk::shift}}},
        {"ctrl+a",
         XK_a,
         {XK_Control_L},
         {{keyDown, vk::control}, {keyDown, 'A'}, {character, 0x01}, {keyUp, 'A'}, {keyUp, vk::control}}},
        {"alt+a",
         XK_a,
         {XK_Alt_L},
         {{sysKeyDown, vk::menu}, {sysKeyDown, 'A'}, {sysChar, 'a'}, {sysKeyUp, 'A'}, {sysKeyUp, vk::menu}}},
        {"F10", XK_F10, {}, {{sysKeyDown, vk::f1 + 9}, {sysKeyUp, vk::f1 + 9}}},
        {"F5", XK_F5, {}, {{keyDown, vk::f1 + 4}, {keyUp, vk::f1 + 4}}},
        {"keypad enter", XK_KP_Enter, {}, {{keyDown, vk::enter}, {character, '\r'}, {keyUp, vk::enter}}},
        {"left", XK_Left, {}, {{keyDown, vk::left}, {keyUp, vk::left}}},
        {"delete", XK_Delete, {}, {{keyDown, vk::del}, {keyUp, vk::del}}},
        {"digit", XK_7, {}, {{keyDown, '7'}, {character, '7'}, {keyUp, '7'}}},
        {"comma", XK_comma, {}, {{keyDown, vk::oemComma}, {character, ','}, {keyUp, vk::oemComma}}},
    };
    for (const KeyCase& c : cases) {
        window->clear();
        client.tap(c.key, c.modifiers);
        const std::uint32_t last = c.expected.back().first;
        ASSERT_TRUE(testkit::pumpUntil([&] {
            int ups = 0;
            for (const Got& g : window->input()) {
                ups += g.message == last;
            }
            return ups >= static_cast<int>(std::count_if(c.expected.begin(), c.expected.end(),
                                                         [&](const auto& e) { return e.first == last; }));
        })) << c.name;
        std::vector<std::pair<std::uint32_t, msg::WParam>> got;
        for (const Got& g : window->input()) {
            got.emplace_back(g.message, g.wParam);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(Input, KeyParametersCarryScanCodeExtendedAltAndTransitionBits)
{
    client.tap(XK_a, {XK_Alt_L});
    client.tap(XK_Right);
    ASSERT_TRUE(await(msg::wm::keyUp, 1));
    const auto sys = window->only(msg::wm::sysKeyDown);
    ASSERT_EQ(sys.size(), 2u);
    const msg::LParam a = sys[1].lParam;
    EXPECT_EQ((a >> 16) & 0xFF, 0x1E);  // the A key's scan code
    EXPECT_TRUE(a & msg::kf::altDown);
    EXPECT_FALSE(a & msg::kf::repeat);
    const auto right = window->only(msg::wm::keyDown);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ((right[0].lParam >> 16) & 0xFF, 0x4D);
    EXPECT_TRUE(right[0].lParam & msg::kf::extended);
    const msg::LParam up = window->only(msg::wm::keyUp)[0].lParam;
    EXPECT_TRUE((up & msg::kf::repeat) && (up & msg::kf::up));

    // A key held down repeats (the server's repeat, made quick for the test) with the
    // previous-state bit set, and without key-ups in between.
    window->clear();
    unsigned int delay = 0, interval = 0;
    XkbGetAutoRepeatRate(client.dpy(), XkbUseCoreKbd, &delay, &interval);
    XkbSetAutoRepeatRate(client.dpy(), XkbUseCoreKbd, 30, 10);
    client.key(XK_b, true);
    ASSERT_TRUE(await(msg::wm::keyDown, 3));
    client.key(XK_b, false);
    XkbSetAutoRepeatRate(client.dpy(), XkbUseCoreKbd, delay, interval);
    XSync(client.dpy(), False);
    ASSERT_TRUE(await(msg::wm::keyUp));
    const auto downs = window->only(msg::wm::keyDown);
    EXPECT_FALSE(downs[0].lParam & msg::kf::repeat);
    EXPECT_TRUE(downs[1].lParam & msg::kf::repeat);
    EXPECT_EQ(window->count(msg::wm::keyUp), 1);
}

TEST_F(Input, CharactersArriveAsUtf16UnitsWithOneCharacterBeyondTheBmpAsItsPair)
{
    struct Case {
        char32_t c;
        std::vector<msg::WParam> units;
    };
    for (const Case& c : {Case{U'\u00E9', {0xE9}}, Case{U'\u03A9', {0x3A9}},
                          Case{U'\U0001F600', {0xD83D, 0xDE00}}, Case{U'\U00010437', {0xD801, 0xDC37}}}) {
        window->clear();
        client.typeCharacter(c.c);
        ASSERT_TRUE(await(msg::wm::character, static_cast<int>(c.units.size())));
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(30));
        std::vector<msg::WParam> units;
        for (const Got& g : window->only(msg::wm::character)) {
            units.push_back(g.wParam);
        }
        EXPECT_EQ(units, c.units) << static_cast<std::uint32_t>(c.c);
    }
}

TEST_F(Input, FocusMovesBetweenWindowsWithActivation)
{
    RecordingWindow other(
        *display, msg::SurfaceSpec{.title = "other", .client = {400, 100, 500, 200}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(other, client));
    ASSERT_TRUE(testkit::pumpUntil([&] { return other.count(msg::wm::setFocus) == 1; }));
    EXPECT_EQ(display->focus(), other.handle());
    EXPECT_EQ(window->count(msg::wm::killFocus), 1);
    EXPECT_EQ(window->only(msg::wm::activate).at(0).wParam, msg::wa::inactive);
    EXPECT_EQ(other.only(msg::wm::activate).at(0).wParam, msg::wa::active);
    EXPECT_EQ(other.count(msg::wm::setFocus), 1);
    // The application stayed active: focus moved between two of its windows.
    EXPECT_EQ(window->count(msg::wm::activateApp) + other.count(msg::wm::activateApp), 0);

    window->clear();
    ASSERT_TRUE(display->setFocus(window->handle()));
    ASSERT_TRUE(testkit::pumpUntil([&] { return window->count(msg::wm::setFocus) == 1; }));
    EXPECT_EQ(display->focus(), window->handle());
    EXPECT_EQ(other.count(msg::wm::killFocus), 1);
}

TEST_F(Input, CaptureSendsEveryPointerMessageToItsWindowUntilReleased)
{
    RecordingWindow other(
        *display, msg::SurfaceSpec{.title = "beside", .client = {400, 100, 500, 200}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(other, client));
    client.movePointer(kLeft + 10, kTop + 10);
    ASSERT_TRUE(await(msg::wm::mouseMove));
    ASSERT_TRUE(display->setCapture(window->handle()));
    EXPECT_EQ(display->capture(), window->handle());
    window->clear();
    other.clear();
    // Over the other window, and beyond the left edge of the screen's own origin.
    client.movePointer(450, 150);
    client.click(450, 150);
    ASSERT_TRUE(await(msg::wm::lButtonUp));
    EXPECT_EQ(other.input().size(), 0u);
    EXPECT_EQ(window->count(msg::wm::mouseLeave), 0);
    EXPECT_EQ(window->only(msg::wm::lButtonDown).at(0).lParam, msg::makePointParam(450 - kLeft, 150 - kTop));

    // Taken by another window: the first hears who took it; released: the holder hears of it and,
    // the pointer being outside, of the leave the capture held back.
    window->clear();
    ASSERT_TRUE(display->setCapture(other.handle()));
    ASSERT_EQ(window->count(msg::wm::captureChanged), 1);
    EXPECT_EQ(window->only(msg::wm::captureChanged)[0].lParam,
              static_cast<msg::LParam>(other.handle().value()));
    ASSERT_TRUE(display->setCapture(window->handle()));
    window->clear();
    ASSERT_TRUE(display->releaseCapture());
    EXPECT_EQ(display->capture(), msg::WindowHandle{});
    ASSERT_EQ(window->count(msg::wm::captureChanged), 1);
    EXPECT_EQ(window->only(msg::wm::captureChanged)[0].lParam, 0);
    EXPECT_TRUE(await(msg::wm::mouseLeave));
}

TEST_F(Input, ANewKeyboardMappingArrivesAsAChangeOfInputLanguage)
{
    client.typeCharacter(U'\u00E9');  // maps a spare key for the moment
    ASSERT_TRUE(await(msg::wm::inputLangChange));
    // The pointer's own mapping is no keyboard layout.
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    window->clear();
    unsigned char buttons[16];
    const int n = XGetPointerMapping(client.dpy(), buttons, 16);
    XSetPointerMapping(client.dpy(), buttons, n);
    XSync(client.dpy(), False);
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(window->count(msg::wm::inputLangChange), 0);
}

TEST_F(Input, LeavingTheWindowIsReported)
{
    client.movePointer(kLeft + 50, kTop + 50);
    ASSERT_TRUE(await(msg::wm::mouseMove));
    client.movePointer(kLeft + 500, kTop + 50);
    ASSERT_TRUE(await(msg::wm::mouseLeave));
    EXPECT_EQ(window->count(msg::wm::mouseLeave), 1);
}

TEST_F(Input, WindowManagerCloseArrivesAsTheCloseMessage)
{
    // What a window manager sends for the close button.
    auto requestClose = [&](::Window xid) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = xid;
        ev.xclient.message_type = XInternAtom(client.dpy(), "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(client.dpy(), "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(client.dpy(), xid, False, NoEventMask, &ev);
        XSync(client.dpy(), False);
    };
    bool allow = false;
    window->handler = [&](RecordingWindow&, std::uint32_t m, msg::WParam,
                          msg::LParam) -> std::optional<msg::LResult> {
        if (m == msg::wm::close && !allow) {
            return 0;  // vetoed: the window stays
        }
        return std::nullopt;
    };
    const ::Window xid = window->xid();
    requestClose(xid);
    ASSERT_TRUE(await(msg::wm::close));
    EXPECT_TRUE(msg::isWindow(window->handle()));
    EXPECT_TRUE(client.viewable(xid));

    allow = true;
    requestClose(xid);
    ASSERT_TRUE(await(msg::wm::close, 2));
    EXPECT_FALSE(msg::isWindow(window->handle()));
    EXPECT_TRUE(testkit::waitUntil([&] { return client.findWindow("input") == 0; }));
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST(Connection, LostDisplayEndsTheLoopWithAnErrorAndNoBusyWait)
{
    testkit::Xvfb server;
    ASSERT_TRUE(server.running());
    // On a thread of its own: a failed queue stays failed for the life of its thread.
    std::thread([&] {
        auto display = test::openDisplay(server.name());
        ASSERT_TRUE(display);
        msg::setDisplay(display.get());
        Client client(server.name());
        RecordingWindow w(*display, msg::SurfaceSpec{.title = "doomed", .client = {0, 0, 50, 50}});
        ASSERT_TRUE(test::showAndWait(w, client));

        server.stop();
        const std::uintptr_t timer = msg::setTimer(msg::WindowHandle{}, 0, 20, nullptr);
        msg::Message m;
        int got = 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got > 0 && std::chrono::steady_clock::now() < deadline) {
            got = msg::getMessage(m);
            if (got > 0) {
                msg::dispatchMessage(m);
            }
        }
        // The loop ends with an error, and stays ended without waiting or spinning.
        EXPECT_EQ(got, -1);
        EXPECT_EQ(os::lastError(), os::error::deviceNotConnected);
        EXPECT_TRUE(connectionLost(*display));
        const double before = threadCpuMs();
        for (int i = 0; i < 1000; ++i) {
            ASSERT_EQ(msg::getMessage(m), -1);
        }
        EXPECT_LT(threadCpuMs() - before, 100.0);
        msg::killTimer(msg::WindowHandle{}, timer);
        // Every operation now answers as for a window without a surface.
        EXPECT_FALSE(display->show(w.handle(), msg::Show::show));
        EXPECT_FALSE(display->blit(w.handle(), msg::PixelView{}, {0, 0, 1, 1}, {}));
    }).join();
}

}  // namespace
