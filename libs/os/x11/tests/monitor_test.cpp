#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include "support/Surfaces.h"

using namespace os;
using namespace os::x11;

namespace {

TEST(Monitors, RandrReportsTheScreenAsOneMonitorWithItsWorkArea)
{
    auto display = test::openDisplay();
    ASSERT_TRUE(display);
    const msg::Rect whole{0, 0, 1280, 1024};
    EXPECT_EQ(display->monitors(), (std::vector<msg::Monitor>{{whole, whole}}));
    EXPECT_EQ(display->screen(), whole);
    EXPECT_EQ(display->workArea(), whole);
}

TEST(Monitors, EveryRandrMonitorIsListedWithPanelsCutFromItsWorkArea)
{
    testkit::Xvfb server;
    ASSERT_TRUE(server.running());
    testkit::Client client(server.name());
    ::Display* c = client.dpy();
    const ::Window root = DefaultRootWindow(c);
    // Two monitors side by side, and a panel of 30 pixels along the top of the desktop.
    XRRMonitorInfo left{};
    left.name = XInternAtom(c, "LEFT", False);
    left.primary = True;
    left.width = 640;
    left.height = 1024;
    XRRMonitorInfo right = left;
    right.name = XInternAtom(c, "RIGHT", False);
    right.primary = False;
    right.x = 640;
    XRRSetMonitor(c, root, &left);
    XRRSetMonitor(c, root, &right);
    const long work[4] = {0, 30, 1280, 994};
    XChangeProperty(c, root, XInternAtom(c, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(work), 4);
    XSync(c, False);

    auto display = test::openDisplay(server.name());
    ASSERT_TRUE(display);
    auto monitors = display->monitors();
    // The server may keep its own monitor of the whole screen beside the two.
    std::erase_if(monitors, [](const msg::Monitor& m) { return m.monitor.right - m.monitor.left == 1280; });
    ASSERT_EQ(monitors.size(), 2u);
    std::sort(monitors.begin(), monitors.end(),
              [](const msg::Monitor& a, const msg::Monitor& b) { return a.monitor.left < b.monitor.left; });
    EXPECT_EQ(monitors[0], (msg::Monitor{{0, 0, 640, 1024}, {0, 30, 640, 1024}}));
    EXPECT_EQ(monitors[1], (msg::Monitor{{640, 0, 1280, 1024}, {640, 30, 1280, 1024}}));
    EXPECT_EQ(display->screen(), (msg::Rect{0, 0, 640, 1024}));
    EXPECT_EQ(display->workArea(), (msg::Rect{0, 30, 640, 1024}));
}

TEST(Monitors, WithoutRandrTheListIsEmptyAndTheScreenStays)
{
    testkit::Xvfb server({"-extension", "RANDR"});
    ASSERT_TRUE(server.running());
    auto display = test::openDisplay(server.name());
    ASSERT_TRUE(display);
    EXPECT_TRUE(display->monitors().empty());
    EXPECT_EQ(display->screen(), (msg::Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(display->workArea(), (msg::Rect{0, 0, 1280, 1024}));
}

}  // namespace
