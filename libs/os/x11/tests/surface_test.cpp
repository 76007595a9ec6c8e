#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

#include "os/msg/Loop.h"
#include "os/msg/Paint.h"
#include "support/Surfaces.h"

using namespace os;
using namespace os::x11;
using os::x11::test::RecordingWindow;
using os::x11::testkit::Client;

namespace {

// A picture whose every pixel differs from its neighbours: any offset or swapped channel shows.
std::vector<std::uint8_t> pattern(int width, int height)
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p[(static_cast<std::size_t>(y) * width + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 7 + y);         // blue
            px[1] = static_cast<std::uint8_t>(y * 3 + (x >> 3));  // green
            px[2] = static_cast<std::uint8_t>(x ^ y);             // red
            px[3] = 0xFF;
        }
    }
    return p;
}

std::uint32_t rgbAt(const std::vector<std::uint8_t>& p, int width, int x, int y)
{
    const std::uint8_t* px = &p[(static_cast<std::size_t>(y) * width + x) * 4];
    return (std::uint32_t{px[2]} << 16) | (std::uint32_t{px[1]} << 8) | px[0];
}

std::string utf8Property(Client& client, ::Window w, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(client.dpy(), w, XInternAtom(client.dpy(), name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        out.assign(reinterpret_cast<char*>(data), count * (format / 8));
    }
    if (data) {
        XFree(data);
    }
    return out;
}

std::vector<long> longProperty(Client& client, ::Window w, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(client.dpy(), w, XInternAtom(client.dpy(), name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    if (data) {
        XFree(data);
    }
    return out;
}

// Paints the whole picture through the blit on every paint.
RecordingWindow::Handler painter(const std::vector<std::uint8_t>& pixels, int width, int height,
                                 std::vector<msg::Rect>* painted = nullptr)
{
    return [&pixels, width, height, painted](RecordingWindow& w, std::uint32_t m, msg::WParam,
                                             msg::LParam) -> std::optional<msg::LResult> {
        if (m != msg::wm::paint) {
            return std::nullopt;
        }
        msg::PaintInfo info;
        msg::beginPaint(w.handle(), info);
        if (painted) {
            painted->push_back(info.paint);
        }
        w.display().blit(w.handle(), msg::PixelView{pixels.data(), width, height, width * 4}, info.paint,
                         msg::Point{info.paint.left, info.paint.top});
        msg::endPaint(w.handle(), info);
        return 0;
    };
}

class Surfaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        display = test::openDisplay();
        ASSERT_TRUE(display);
        msg::setDisplay(display.get());
        ASSERT_TRUE(client);
    }
    std::unique_ptr<X11Display> display;
    Client client{testkit::Xvfb::shared().name()};
};

TEST_F(Surfaces, TopLevelWindowCarriesTitleSizeHintsProtocolsAndGoesWithItsWindow)
{
    const std::string title = "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x9C\x93 updater";
    ::Window xid = 0;
    {
        RecordingWindow w(*display,
                          msg::SurfaceSpec{.title = title, .client = {0, 0, 627, 335}, .fixedSize = true});
        xid = w.xid();
        ASSERT_NE(xid, 0u);
        XSync(client.dpy(), False);
        EXPECT_EQ(utf8Property(client, xid, "_NET_WM_NAME"), title);

        XSizeHints hints{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(client.dpy(), xid, &hints, &supplied));
        EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
        EXPECT_EQ(hints.min_width, 627);
        EXPECT_EQ(hints.max_width, 627);
        EXPECT_EQ(hints.min_height, 335);
        EXPECT_EQ(hints.max_height, 335);

        Atom* protocols = nullptr;
        int count = 0;
        ASSERT_TRUE(XGetWMProtocols(client.dpy(), xid, &protocols, &count));
        const Atom del = XInternAtom(client.dpy(), "WM_DELETE_WINDOW", False);
        EXPECT_NE(std::find(protocols, protocols + count, del), protocols + count);
        XFree(protocols);
        EXPECT_EQ(longProperty(client, xid, "_NET_WM_PID"), std::vector<long>{::getpid()});

        const msg::IconImage icons[] = {{2, 1, {0xFF112233, 0x80445566}}, {1, 1, {0x01020304}}};
        ASSERT_TRUE(display->setIcons(w.handle(), icons));
        XSync(client.dpy(), False);
        std::vector<std::uint32_t> icon;
        for (long v : longProperty(client, xid, "_NET_WM_ICON")) {
            icon.push_back(static_cast<std::uint32_t>(v));
        }
        EXPECT_EQ(icon, (std::vector<std::uint32_t>{2, 1, 0xFF112233, 0x80445566, 1, 1, 0x01020304}));

        ASSERT_TRUE(test::showAndWait(w, client));
        int x = 0, y = 0;
        ASSERT_TRUE(client.originOf(xid, x, y));
        // Placed in the middle of the screen (there is no window manager to place it).
        EXPECT_EQ(x, (1280 - 627) / 2);
        EXPECT_EQ(y, (1024 - 335) / 2);
        EXPECT_TRUE(display->state(w.handle()).visible);

        ASSERT_TRUE(display->show(w.handle(), msg::Show::hide));
        EXPECT_FALSE(display->state(w.handle()).visible);
        EXPECT_TRUE(testkit::pumpUntil([&] { return !client.viewable(xid); }));
        EXPECT_NE(client.findWindow(title), 0u);
    }
    // Destroying the message core's window takes its X window along.
    EXPECT_TRUE(testkit::waitUntil([&] { return client.findWindow(title) == 0; }));
    EXPECT_FALSE(display->hasSurface(msg::WindowHandle{}));
}

TEST_F(Surfaces, PaintedPictureReadsBackExactly)
{
    constexpr int W = 627, H = 335;
    const auto pixels = pattern(W, H);
    std::vector<msg::Rect> painted;
    RecordingWindow w(*display, msg::SurfaceSpec{.title = "blit", .client = {0, 0, W, H}},
                      painter(pixels, W, H, &painted));
    ASSERT_TRUE(test::showAndWait(w, client));
    ASSERT_FALSE(painted.empty());
    EXPECT_EQ(painted.front(), (msg::Rect{0, 0, W, H}));

    // Another client sees the blit once the painting connection has been flushed by the loop.
    int wrong = -1;
    testkit::pumpUntil([&] {
        const auto shown = client.readPixels(w.xid(), 0, 0, W, H);
        if (shown.size() != static_cast<std::size_t>(W) * H)
            return false;
        wrong = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                wrong += shown[static_cast<std::size_t>(y) * W + x] != rgbAt(pixels, W, x, y);
            }
        }
        return wrong == 0;
    });
    EXPECT_EQ(wrong, 0);
}

// The same through the socket, on a server without shared memory.
TEST_F(Surfaces, PaintedPictureReadsBackExactlyWithoutSharedMemory)
{
    testkit::Xvfb server({"-extension", "MIT-SHM"});
    ASSERT_TRUE(server.running());
    auto plain = test::openDisplay(server.name());
    ASSERT_TRUE(plain);
    msg::setDisplay(plain.get());
    Client local(server.name());
    constexpr int W = 300, H = 200;
    const auto pixels = pattern(W, H);
    RecordingWindow w(*plain, msg::SurfaceSpec{.title = "blit", .client = {0, 0, W, H}},
                      painter(pixels, W, H));
    ASSERT_TRUE(test::showAndWait(w, local));
    // The blit leaves through the painting connection's socket, so another client sees it only once
    // that connection has been flushed by the loop: pump until the probes agree or time runs out.
    const std::initializer_list<int> probes{0, 1, W - 1, W * H / 2 + 17, W * H - 1};
    std::vector<std::uint32_t> shown;
    const auto agrees = [&] {
        shown = local.readPixels(w.xid(), 0, 0, W, H);
        if (shown.size() != static_cast<std::size_t>(W) * H)
            return false;
        for (int i : probes) {
            if (shown[static_cast<std::size_t>(i)] != rgbAt(pixels, W, i % W, i / W))
                return false;
        }
        return true;
    };
    testkit::pumpUntil(agrees);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(W) * H);
    for (int i : probes) {
        EXPECT_EQ(shown[static_cast<std::size_t>(i)], rgbAt(pixels, W, i % W, i / W)) << i;
    }
}

TEST_F(Surfaces, BlitsAreClippedToTheClientAreaAndTheSource)
{
    constexpr int W = 64, H = 48;
    std::vector<std::uint8_t> black(W * H * 4, 0);
    RecordingWindow w(*display, msg::SurfaceSpec{.title = "clip", .client = {0, 0, W, H}},
                      painter(black, W, H));
    ASSERT_TRUE(test::showAndWait(w, client));
    const auto pixels = pattern(20, 10);
    const msg::PixelView view{pixels.data(), 20, 10, 80};
    struct Case {
        msg::Rect to;
        msg::Point from;
        int probeX, probeY;  // a window pixel that must show source (probeX - to.left + from.x, ...)
    };
    // Past the right edge, from a negative source origin, and larger than the source.
    for (const Case& c : {Case{{50, 5, 80, 15}, {0, 0}, 63, 9}, Case{{10, 20, 30, 30}, {-5, 0}, 15, 25},
                          Case{{0, 0, 40, 40}, {10, 2}, 9, 7}}) {
        ASSERT_TRUE(display->blit(w.handle(), view, c.to, c.from));
        XSync(client.dpy(), False);
        const auto px = client.readPixels(w.xid(), c.probeX, c.probeY, 1, 1);
        EXPECT_EQ(px.at(0),
                  rgbAt(pixels, 20, c.probeX - c.to.left + c.from.x, c.probeY - c.to.top + c.from.y))
            << c.to.left;
    }
    // Nothing outside the source was drawn: left of a negative origin, right of the source's end.
    EXPECT_EQ(client.readPixels(w.xid(), 12, 25, 1, 1).at(0), 0u);
    EXPECT_EQ(client.readPixels(w.xid(), 15, 2, 1, 1).at(0), 0u);
}

TEST_F(Surfaces, StretchBlitScalesTheSourceRectangle)
{
    RecordingWindow w(*display, msg::SurfaceSpec{.title = "stretch", .client = {0, 0, 80, 40}});
    ASSERT_TRUE(test::showAndWait(w, client));
    // Two pixels, red then blue, stretched over 80 x 40: each half keeps its colour at its middle.
    const std::uint8_t two[8] = {0, 0, 255, 255, 255, 0, 0, 255};
    ASSERT_TRUE(display->stretchBlit(w.handle(), msg::PixelView{two, 2, 1, 8}, {0, 0, 80, 40}, {0, 0, 2, 1}));
    XSync(client.dpy(), False);
    EXPECT_EQ(client.readPixels(w.xid(), 5, 20, 1, 1).at(0), 0xFF0000u);
    EXPECT_EQ(client.readPixels(w.xid(), 75, 20, 1, 1).at(0), 0x0000FFu);
    const std::uint32_t middle = client.readPixels(w.xid(), 40, 20, 1, 1).at(0);
    EXPECT_GT(middle >> 16, 0u);
    EXPECT_GT(middle & 0xFF, 0u);
}

TEST_F(Surfaces, ExposedPartsArePaintedAgain)
{
    constexpr int W = 200, H = 100;
    const auto pixels = pattern(W, H);
    std::vector<msg::Rect> painted;
    RecordingWindow w(
        *display,
        msg::SurfaceSpec{.title = "exposed", .client = {100, 100, 100 + W, 100 + H}, .positionGiven = true},
        painter(pixels, W, H, &painted));
    ASSERT_TRUE(test::showAndWait(w, client));
    // Another client's window covers the left half, then goes.
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0;
    const ::Window cover =
        XCreateWindow(client.dpy(), DefaultRootWindow(client.dpy()), 100, 100, 50, 100, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(client.dpy(), cover);
    XSync(client.dpy(), False);
    XDestroyWindow(client.dpy(), cover);
    XSync(client.dpy(), False);
    painted.clear();
    ASSERT_TRUE(testkit::pumpUntil([&] { return !painted.empty(); }));
    EXPECT_EQ(painted.back(), (msg::Rect{0, 0, 50, 100}));
    EXPECT_EQ(client.readPixels(w.xid(), 10, 10, 1, 1).at(0), rgbAt(pixels, W, 10, 10));
}

TEST_F(Surfaces, MovesAndResizesReachTheServerAndTheWindow)
{
    RecordingWindow w(
        *display, msg::SurfaceSpec{.title = "geometry", .client = {40, 50, 240, 150}, .positionGiven = true});
    ASSERT_TRUE(test::showAndWait(w, client));
    msg::Rect r;
    ASSERT_TRUE(display->clientOnScreen(w.handle(), r));
    EXPECT_EQ(r, (msg::Rect{40, 50, 240, 150}));

    w.clear();
    ASSERT_TRUE(display->setClientOnScreen(w.handle(), {300, 310, 620, 550}, true, true));
    // The window hears of its new size before the call returns, as a window procedure expects.
    ASSERT_EQ(w.count(msg::wm::size), 1);
    EXPECT_EQ(w.only(msg::wm::size)[0].lParam, (240 << 16) | 320);
    msg::Rect client_;
    ASSERT_TRUE(msg::clientRect(w.handle(), client_));
    EXPECT_EQ(client_, (msg::Rect{0, 0, 320, 240}));
    int x = 0, y = 0;
    ASSERT_TRUE(client.originOf(w.xid(), x, y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 310);
    XWindowAttributes a{};
    XGetWindowAttributes(client.dpy(), w.xid(), &a);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
}

TEST_F(Surfaces, LayeredSurfaceUsesAnArgbVisualAndTakesPremultipliedPixels)
{
    RecordingWindow w(*display,
                      msg::SurfaceSpec{.title = "layered", .client = {0, 0, 4, 4}, .layered = true});
    ASSERT_TRUE(test::showAndWait(w, client));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(client.dpy(), w.xid(), &a));
    EXPECT_EQ(a.depth, 32);
    // Red 255 at alpha 128 arrives premultiplied: red 128.
    std::vector<std::uint8_t> px(8 * 2 * 4, 0);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i + 2] = 128;
        px[i + 3] = 128;
    }
    ASSERT_TRUE(display->updateLayered(w.handle(), msg::PixelView{px.data(), 8, 2, 32}));
    XSync(client.dpy(), False);
    XImage* image = XGetImage(client.dpy(), w.xid(), 0, 0, 8, 2, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 3, 1), 0x80800000ul);
    XDestroyImage(image);
    msg::Rect r;
    ASSERT_TRUE(msg::clientRect(w.handle(), r));
    EXPECT_EQ(r, (msg::Rect{0, 0, 8, 2}));

    RecordingWindow opaque(*display, msg::SurfaceSpec{.title = "opaque", .client = {0, 0, 4, 4}});
    EXPECT_FALSE(display->updateLayered(opaque.handle(), msg::PixelView{px.data(), 8, 2, 32}));
}

}  // namespace
