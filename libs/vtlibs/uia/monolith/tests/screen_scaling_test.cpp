#include <gtest/gtest.h>

#include "os/msg/Display.h"
#include "vt/uia/ScreenScaling.h"

using namespace VT::UIA;
using VT::GP::Point;
using VT::GP::Rect;

namespace {

class Monitors : public ::testing::Test {
protected:
    void use(std::vector<os::msg::Monitor> monitors)
    {
        os::msg::setHeadlessMonitors(std::move(monitors));
        DETAIL::forgetMonitors();
        DETAIL::ensureMonitorsBuilt();
    }
    void TearDown() override
    {
        os::msg::setHeadlessMonitors({os::msg::Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
        DETAIL::forgetMonitors();
    }
};

TEST_F(Monitors, SideBySideAreSortedByLeftAndOneAboveTheOtherByTop)
{
    // Enumerated right one first.
    use({{{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}}, {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}});
    ASSERT_EQ(DETAIL::monitorList().size(), 2u);
    EXPECT_FALSE(DETAIL::monitorsStackedVertically());
    EXPECT_EQ(DETAIL::monitorList()[0].monitor.left, 0);
    EXPECT_EQ(DETAIL::monitorList()[1].monitor.left, 1920);
    EXPECT_EQ(DETAIL::monitorUnion(), (Rect{0, 0, 3840, 1080}));

    use({{{0, 1080, 1920, 2160}, {0, 1080, 1920, 2160}}, {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}});
    EXPECT_TRUE(DETAIL::monitorsStackedVertically());
    EXPECT_EQ(DETAIL::monitorList()[0].monitor.top, 0);
    EXPECT_EQ(DETAIL::monitorList()[1].monitor.top, 1080);
}

TEST_F(Monitors, LookUpsByPointAndNearestAlongTheStackingAxis)
{
    use({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 200, 3200, 1224}, {1920, 200, 3200, 1224}}});
    struct Case {
        Point p;
        std::int32_t atLeft;  // -1: no monitor at the point
        std::int32_t nearestLeft;
    };
    for (const Case& c : {Case{{10, 10}, 0, 0}, Case{{1920, 300}, 1920, 1920}, Case{{1919, 1079}, 0, 0},
                          Case{{2000, 100}, -1, 1920},     // above the right monitor, within its span
                          Case{{1920, 100}, -1, 0},        // spans are taken with both ends
                          Case{{-50, 500}, -1, 0},         // before the first
                          Case{{5000, 500}, -1, 1920}}) {  // beyond the last
        const MonitorInfo at = DETAIL::monitorAt(c.p);
        EXPECT_EQ(at.valid ? at.monitor.left : -1, c.atLeft) << c.p.x << "," << c.p.y;
        EXPECT_EQ(DETAIL::nearestMonitor(c.p).monitor.left, c.nearestLeft) << c.p.x << "," << c.p.y;
    }
}

TEST_F(Monitors, WithoutMonitorsTheScreenLessItsPanelsStandsIn)
{
    use({});
    ASSERT_EQ(DETAIL::monitorList().size(), 1u);
    const MonitorInfo m = DETAIL::monitorList()[0];
    EXPECT_EQ(m.valid, 1);
    EXPECT_EQ(m.monitor, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(m.work, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(DETAIL::monitorUnion(), m.monitor);
    DETAIL::forgetMonitors();
    EXPECT_FALSE(DETAIL::monitorsBuilt());
    EXPECT_TRUE(DETAIL::monitorList().empty());
}

TEST_F(Monitors, EveryScaleIsOneWithoutTheSystemsScalingSupport)
{
    EXPECT_EQ(getDpiScale(os::msg::WindowHandle{}), 1.0f);
    EXPECT_EQ(DETAIL::windowScale(os::msg::WindowHandle{}), 1.0f);
    EXPECT_EQ(DETAIL::backingScale(os::msg::WindowHandle{}), 1.0f);
}

}  // namespace
