#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "linux/AlertBox.h"
#include "os/core/Alert.h"
#include "os/msg/Loop.h"
#include "os/msg/Paint.h"
#include "os/msg/Timer.h"
#include "support/Surfaces.h"

using namespace os;
using namespace os::x11;
using os::x11::test::RecordingWindow;
using os::x11::testkit::Client;

namespace {

std::atomic<int> gTicks{0};
msg::WindowHandle gPainted;
int gQuitAfter = 0;

void tick(msg::WindowHandle, std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const int n = ++gTicks;
    if (gPainted) {
        msg::invalidateRect(gPainted, nullptr, false);
    }
    if (gQuitAfter && n == gQuitAfter) {
        msg::postQuitMessage(7);
    }
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        ::setenv("DISPLAY", testkit::Xvfb::shared().name().c_str(), 1);
        installAlertBox();
        gTicks = 0;
        gPainted = {};
        gQuitAfter = 0;
    }
    void TearDown() override
    {
        setAlertBackend(nullptr);
        ::unsetenv("DISPLAY");
    }
};

// From another thread, as the user would: waits for the box, then acts on it.
class User {
public:
    explicit User(std::string caption) : caption_(std::move(caption)) {}

    // Waits until the box is up with the keyboard focus and `ready` holds; answers its window.
    ::Window await(const std::function<bool()>& ready = [] { return true; })
    {
        ::Window box = 0;
        testkit::waitUntil([&] {
            box = client.findWindow(caption_);
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(client.dpy(), &focus, &revert);
            return box && client.viewable(box) && focus == box && ready();
        });
        return box;
    }
    void clickButton(::Window box, const AlertLayout& layout, std::size_t index)
    {
        int x = 0, y = 0;
        client.originOf(box, x, y);
        const AlertRect& b = layout.buttons.at(index);
        client.click(x + b.x + b.width / 2, y + b.y + b.height / 2);
    }

    Client client{testkit::Xvfb::shared().name()};

private:
    std::string caption_;
};

TEST_F(Alerts, ClickAnswersWhileTimersAndPaintGoOnAndOtherWindowsTakeNoInput)
{
    auto display = test::openDisplay();
    ASSERT_TRUE(display);
    msg::setDisplay(display.get());
    Client client(testkit::Xvfb::shared().name());
    RecordingWindow behind(
        *display, msg::SurfaceSpec{.title = "behind", .client = {0, 0, 120, 80}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(behind, client));
    behind.clear();
    gPainted = behind.handle();
    const std::uintptr_t timer = msg::setTimer(msg::WindowHandle{}, 0, 20, &tick);

    const std::u16string text = u"An update is currently in progress.\nDo you really want to quit ?";
    const AlertRequest request =
        makeAlertRequest("An update is currently in progress.\nDo you really want to quit ?", "Quit?",
                         mb::yesNo | mb::defButton2 | mb::iconQuestion);
    // The box's layout, worked out here: the font library is not for two threads at once.
    auto font = AlertFont::open(client.dpy(), DefaultScreen(client.dpy()));
    ASSERT_NE(font, nullptr);
    const AlertLayout layout = layoutAlert(request, *font);
    font.reset();
    std::atomic<int> ticksWhenUp{0};
    std::thread user([&] {
        User u("Quit?");
        const ::Window box = u.await([] { return gTicks >= 3; });
        ticksWhenUp = gTicks.load();
        u.client.click(60, 40);  // on the window behind the box
        testkit::waitUntil([&] { return gTicks >= ticksWhenUp + 3; }, std::chrono::seconds(5));
        u.clickButton(box, layout, 0);
    });
    const int answer = messageBox(text, u"Quit?", mb::yesNo | mb::defButton2 | mb::iconQuestion);
    user.join();
    msg::killTimer(msg::WindowHandle{}, timer);

    EXPECT_EQ(answer, id::yes);
    EXPECT_GE(gTicks, ticksWhenUp + 3);
    EXPECT_GT(behind.count(msg::wm::paint), 0);
    EXPECT_EQ(behind.count(msg::wm::lButtonDown), 0);
    EXPECT_EQ(client.findWindow("Quit?"), 0u);
}

TEST_F(Alerts, KeysChooseTheFocusedButtonEscapeCancels)
{
    struct Case {
        std::uint32_t flags;
        std::vector<KeySym> keys;
        int answer;
    };
    for (const Case& c :
         {Case{mb::yesNo | mb::defButton2, {XK_Return}, id::no}, Case{mb::okCancel, {XK_Escape}, id::cancel},
          Case{mb::ok, {XK_Escape}, id::ok}, Case{mb::yesNoCancel, {XK_Tab, XK_Return}, id::no},
          Case{mb::retryCancel | mb::defButton2, {XK_Left, XK_space}, id::retry},
          Case{mb::abortRetryIgnore | mb::defButton3, {XK_Return}, id::ignore}}) {
        std::thread user([&] {
            User u("keys");
            u.await();
            for (KeySym k : c.keys) {
                u.client.tap(k);
            }
        });
        const int answer = messageBox(u"Choose", u"keys", c.flags);
        user.join();
        EXPECT_EQ(answer, c.answer) << std::hex << c.flags;
    }
}

TEST_F(Alerts, AQuitRequestEndsTheBoxAndReachesTheOuterLoop)
{
    gQuitAfter = 3;
    const std::uintptr_t timer = msg::setTimer(msg::WindowHandle{}, 0, 20, &tick);
    EXPECT_EQ(messageBox(u"waiting", u"quit inside", mb::okCancel), 0);
    msg::killTimer(msg::WindowHandle{}, timer);
    msg::Message m;
    bool quit = false;
    while (msg::peekMessage(m, true)) {
        quit = quit || (m.message == msg::wm::quit && m.wParam == 7);
    }
    EXPECT_TRUE(quit);
}

TEST_F(Alerts, WithoutADisplayTheAlertGoesToStandardErrorAndAnswersItsDefault)
{
    // No display named, and one named that cannot be reached.
    for (const char* display : {static_cast<const char*>(nullptr), ":4095"}) {
        if (display) {
            ::setenv("DISPLAY", display, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        ::testing::internal::CaptureStderr();
        const int answer = messageBox(u"No screen here", u"Caption", mb::yesNo | mb::defButton2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, id::no);
        EXPECT_NE(err.find("Caption: No screen here"), std::string::npos) << err;
    }
}

TEST_F(Alerts, LayoutWrapsLongTextAndKeepsTheButtonsInsideApart)
{
    Client client(testkit::Xvfb::shared().name());
    auto font = AlertFont::open(client.dpy(), DefaultScreen(client.dpy()));
    ASSERT_NE(font, nullptr);
    std::string words;
    for (int i = 0; i < 60; ++i) {
        words += "word ";
    }
    const AlertLayout l =
        layoutAlert(makeAlertRequest(words + "\nlast", "c", mb::abortRetryIgnore | mb::iconError), *font);
    EXPECT_GT(l.lines.size(), 2u);
    EXPECT_EQ(l.lines.back(), U"last");
    EXPECT_LE(l.width, 560);
    ASSERT_EQ(l.buttons.size(), 3u);
    EXPECT_EQ(l.labels, (std::vector<std::u32string>{U"Abort", U"Retry", U"Ignore"}));
    for (std::size_t i = 0; i < 3; ++i) {
        const AlertRect& b = l.buttons[i];
        EXPECT_GE(b.x, 0);
        EXPECT_LE(b.x + b.width, l.width);
        EXPECT_LE(b.y + b.height, l.height);
        EXPECT_GT(b.y, l.textY + static_cast<int>(l.lines.size() - 1) * l.lineHeight);
        if (i) {
            EXPECT_GE(b.x, l.buttons[i - 1].x + l.buttons[i - 1].width);
        }
    }
    EXPECT_GT(l.textX, l.icon.x + l.icon.width);
}

// The ink of `text` drawn black on white into a pixmap of its own, one value per pixel.
std::vector<bool> inkOf(Client& client, AlertFont& font, const std::u32string& text, int width, int height)
{
    ::Display* dpy = client.dpy();
    const int screen = DefaultScreen(dpy);
    const Pixmap pixmap =
        XCreatePixmap(dpy, RootWindow(dpy, screen), static_cast<unsigned>(width),
                      static_cast<unsigned>(height), static_cast<unsigned>(DefaultDepth(dpy, screen)));
    const GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XSetForeground(dpy, gc, WhitePixel(dpy, screen));
    XFillRectangle(dpy, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XftDraw* draw = XftDrawCreate(dpy, pixmap, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
    XftColor black{};
    const XRenderColor value{0, 0, 0, 0xFFFF};
    XftColorAllocValue(dpy, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen), &value, &black);
    font.draw(draw, black, 2, font.ascent() + 2, text);
    XImage* image = XGetImage(dpy, pixmap, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    std::vector<bool> ink;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            ink.push_back((XGetPixel(image, x, y) & 0xFFFFFF) != 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    XftColorFree(dpy, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen), &black);
    XftDrawDestroy(draw);
    XFreeGC(dpy, gc);
    XFreePixmap(dpy, pixmap);
    return ink;
}

TEST(AlertText, CharactersBeyondLatin1AreDrawnWithTheirOwnGlyphsNotAsQuestionMarks)
{
    ASSERT_TRUE(testkit::Xvfb::shared().running());
    Client client(testkit::Xvfb::shared().name());
    auto font = AlertFont::open(client.dpy(), DefaultScreen(client.dpy()));
    ASSERT_NE(font, nullptr);
    const std::vector<bool> question = inkOf(client, *font, U"?", 24, 24);
    ASSERT_NE(std::count(question.begin(), question.end(), true), 0);
    // Cyrillic, Greek, Hebrew, the euro sign, a check mark, a Latin letter of Latin Extended-A.
    for (char32_t c : {U'\u0416', U'\u03A9', U'\u05D0', U'\u20AC', U'\u2713', U'\u0141'}) {
        EXPECT_TRUE(font->covers(c)) << std::hex << static_cast<std::uint32_t>(c);
        const std::vector<bool> ink = inkOf(client, *font, std::u32string(1, c), 24, 24);
        EXPECT_GT(std::count(ink.begin(), ink.end(), true), 4) << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_NE(ink, question) << std::hex << static_cast<std::uint32_t>(c);
    }
    // A mixed line is measured as the sum of its parts, whichever font draws each.
    EXPECT_EQ(font->width(U"File \u0416\u05D0.txt"),
              font->width(U"File ") + font->width(U"\u0416") + font->width(U"\u05D0") + font->width(U".txt"));
}

TEST(AlertText, Utf8DecodesWithMalformedSequencesReplaced)
{
    struct Case {
        std::string utf8;
        std::u32string expected;
    };
    const Case cases[] = {
        {"a\xC3\xA9", U"a\u00E9"},
        {"\xE2\x9C\x93", U"\u2713"},
        {"\xF0\x9F\x98\x80!", U"\U0001F600!"},
        {"\xC3", U"\uFFFD"},              // cut short at the end
        {"\xE2\x9Cx", U"\uFFFDx"},        // cut short before another character
        {"\xC0\xAF", U"\uFFFD"},          // overlong
        {"\xED\xA0\x80", U"\uFFFD"},      // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD"},  // beyond U+10FFFF
        {"\x80z", U"\uFFFDz"},            // a continuation byte alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf32Of(c.utf8), c.expected) << c.utf8;
    }
}

}  // namespace
