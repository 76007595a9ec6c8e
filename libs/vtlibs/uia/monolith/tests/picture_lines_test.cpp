#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"

namespace {

using VT::GP::Point;
using VT::GP::Rect;
using VT::UIA::Picture;
using namespace VT::UIA::test;

// The integer line stepped from its start as the algorithm is written: every point, unclipped.
std::vector<std::pair<std::int64_t, std::int64_t>> steppedLine(std::int64_t x0, std::int64_t y0,
                                                               std::int64_t x1, std::int64_t y1)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> points;
    const std::int64_t ady = 2 * std::llabs(y1 - y0), adx = 2 * std::llabs(x1 - x0);
    const std::int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    std::int64_t x = x0, y = y0;
    if (adx > ady) {
        std::int64_t e = ady - adx / 2;
        do {
            points.emplace_back(x, y);
            if (e >= 0) {
                y += sy;
                e -= adx;
            }
            e += ady;
            x += sx;
        } while (x != x1);
    } else if (ady != 0) {
        std::int64_t e = adx - ady / 2;
        while (y != y1) {
            points.emplace_back(x, y);
            y += sy;
            if (e >= 0) {
                x += sx;
                e -= ady;
            }
            e += adx;
        }
    }
    return points;
}

std::set<std::pair<std::int64_t, std::int64_t>> plotted(const Picture& p, std::uint32_t background)
{
    std::set<std::pair<std::int64_t, std::int64_t>> out;
    for (std::int32_t y = 0; y < p.getHeight(); ++y)
        for (std::int32_t x = 0; x < p.getWidth(); ++x)
            if (bufferPixel(p, x, y) != background)
                out.emplace(x - p.getOrigin().x, y - p.getOrigin().y);
    return out;
}

TEST(PictureLines, IntegerLinesPlotTheirPointsEndExcluded)
{
    struct Case {
        std::int32_t x0, y0, x1, y1;
        std::set<std::pair<std::int64_t, std::int64_t>> points;
    } cases[] = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
        {2, 2, 2, 2, {}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}}},  // a diagonal steps as y-major
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}}},
        {1, 3, 1, 0, {{1, 3}, {1, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1);
        auto p = makeFilled(8, 8, 0);
        p->drawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        EXPECT_EQ(plotted(*p, 0), c.points);
    }
}

TEST(PictureLines, ClippedLinesPlotExactlyTheInsideOfTheWholeLine)
{
    std::mt19937 random(42);
    std::uniform_int_distribution<std::int32_t> coordinate(-30, 45);
    for (int n = 0; n < 3000; ++n) {
        const std::int32_t x0 = coordinate(random), y0 = coordinate(random), x1 = coordinate(random),
                           y1 = coordinate(random);
        const bool clip = n % 2 == 1;
        auto p = makeFilled(20, 15, 0);
        p->setOrigin(Point{2, 1});
        Rect limit = p->getBounds();
        if (clip) {
            p->setClipRect(Rect{3, 2, 14, 11});
            limit = p->getClipRect();
        }
        p->drawLine(x0, y0, x1, y1, 0xFFFFFFFF);
        std::set<std::pair<std::int64_t, std::int64_t>> expected;
        for (const auto& [x, y] : steppedLine(x0, y0, x1, y1))
            if (x >= limit.left && x < limit.right && y >= limit.top && y < limit.bottom)
                expected.emplace(x, y);
        ASSERT_EQ(plotted(*p, 0), expected)
            << x0 << "," << y0 << " " << x1 << "," << y1 << (clip ? " clip" : "");
    }
}

TEST(PictureLines, FarLinesAreClippedBeforeStepping)
{
    struct Case {
        std::int32_t x0, y0, x1, y1;
    } cases[] = {
        {-1000000, -999999, 1000000,
         1000001},  // long enough to step through in the check, not in the picture
        {-1999999, 7, 2000000, 3},
        {13, -3000000, 11, 3000000},
    };
    for (const Case& c : cases) {
        auto p = makeFilled(20, 15, 0);
        p->drawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        std::set<std::pair<std::int64_t, std::int64_t>> expected;
        for (const auto& [x, y] : steppedLine(c.x0, c.y0, c.x1, c.y1))
            if (x >= 0 && x < 20 && y >= 0 && y < 15)
                expected.emplace(x, y);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(plotted(*p, 0), expected) << c.x0;
    }
    // Ends at the limits of int: doubled distances do not fit in int, and the walk would take 2^32 steps.
    auto p = makeFilled(20, 15, 0);
    p->drawLine(INT32_MIN, 4, INT32_MAX, 4, 0xFFFFFFFF);
    p->drawLine(5, INT32_MAX, 5, INT32_MIN, 0xFFFFFFFF);
    p->drawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFFFFFF);
    const auto points = plotted(*p, 0);
    for (std::int64_t x = 0; x < 20; ++x)
        EXPECT_TRUE(points.count({x, 4})) << x;
    for (std::int64_t y = 0; y < 15; ++y)
        EXPECT_TRUE(points.count({5, y})) << y;
    EXPECT_TRUE(points.count({0, 0}) && points.count({14, 14}));  // the diagonal through the corner
    EXPECT_EQ(points.size(), 20u + 15u + 15u - 2u - 1u);
}

// On a transparent background of 0x00123456, a white plot of alpha a leaves alpha a (a plot of alpha 0 turns
// the pixel to 0; an untouched pixel keeps the background).
std::uint32_t alphaAt(const Picture& p, std::int32_t x, std::int32_t y) { return bufferPixel(p, x, y) >> 24; }

std::size_t changed(const Picture& p) { return plotted(p, 0x00123456).size(); }

TEST(PictureLines, AntialiasedHorizontalLine)
{
    auto p = makeFilled(12, 8, 0x00123456);
    p->drawAntialiasedLine(0.0f, 5.0f, 10.0f, 5.0f, 0xFFFFFFFF);
    for (std::int32_t x = 1; x <= 9; ++x) {
        EXPECT_EQ(alphaAt(*p, x, 5), 255u) << x;
        EXPECT_EQ(bufferPixel(*p, x, 6), 0u) << x;  // plotted with alpha 0
    }
    EXPECT_EQ(alphaAt(*p, 0, 5), 127u);
    EXPECT_EQ(alphaAt(*p, 10, 5), 127u);
    EXPECT_EQ(bufferPixel(*p, 11, 5), 0x00123456u);
    EXPECT_EQ(bufferPixel(*p, 5, 4), 0x00123456u);

    // A steep line is the same with the axes exchanged.
    auto q = makeFilled(8, 12, 0x00123456);
    q->drawAntialiasedLine(5.0f, 10.0f, 5.0f, 0.0f, 0xFFFFFFFF);
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(bufferPixel(*q, x, y), bufferPixel(*p, y, x)) << x << "," << y;
}

TEST(PictureLines, AntialiasedLineSplitsCoverageBetweenRows)
{
    auto p = makeFilled(12, 8, 0x00000000);
    p->drawAntialiasedLine(1.0f, 2.25f, 9.0f, 2.25f, 0xFFFFFFFF);
    // A quarter of the way into row 3: three quarters of the alpha on row 2, a quarter on row 3.
    for (std::int32_t x = 2; x <= 8; ++x) {
        EXPECT_EQ(alphaAt(*p, x, 2), 191u) << x;
        EXPECT_EQ(alphaAt(*p, x, 3), 63u) << x;
    }
}

TEST(PictureLines, AntialiasedLinesThatDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x0, y0, x1, y1;
        std::uint32_t colour;
        bool clip;
    } cases[] = {
        {0, 5, 10, 5, 0x00FFFFFF, false},  // alpha 0: g = 0
        {nan, 5, 10, 5, 0xFFFFFFFF, false},
        {0, nan, 10, 5, 0xFFFFFFFF, false},
        {0, 5, inf, 5, 0xFFFFFFFF, false},
        {-inf, 5, 10, -inf, 0xFFFFFFFF, false},
        {0, 5, 10, 5, 0xFFFFFFFF, true},    // outside the clip
        {40, 5, 90, 5, 0xFFFFFFFF, false},  // outside the picture
        {-1e30f, -1e30f, -1e29f, -1e30f, 0xFFFFFFFF, false},
        {3, 3, 3, 3, 0xFFFFFFFF, false},  // a point
    };
    for (const Case& c : cases) {
        auto p = makeFilled(12, 8, 0x00123456);
        if (c.clip)
            p->setClipRect(Rect{0, 0, 12, 3});
        p->drawAntialiasedLine(c.x0, c.y0, c.x1, c.y1, c.colour);
        EXPECT_EQ(changed(*p), 0) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
}

TEST(PictureLines, AntialiasedLinesFromOutsideMatchTheWholeLineInside)
{
    // The same line on a picture wide enough to hold it (its drawing coordinates -50 .. 70 under an origin
    // of 50): the 20 x 20 picture's pixels must be those of that window, whatever part of the line lies
    // outside it.
    struct Case {
        float x0, y0, x1, y1;
        std::uint32_t colour;
    } cases[] = {
        {-16.17f, -1.14f, 17.77f, 19.15f, 0x51336699}, {-10.74f, 15.4f, 44.26f, -18.28f, 0xF8336699},
        {25.3f, -1.38f, -18.77f, 30.67f, 0x9F336699},  {34.13f, 5.26f, -29.09f, 19.8f, 0x54336699},
        {-40.0f, 3.5f, 60.0f, 12.25f, 0xFFFFFFFF},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-45.0f, 65.0f);
    std::vector<Case> lines(std::begin(cases), std::end(cases));
    for (int i = 0; i < 300; ++i)
        lines.push_back(Case{coordinate(random), coordinate(random), coordinate(random), coordinate(random),
                             static_cast<std::uint32_t>(random()) | 0x01000000u});
    for (const Case& c : lines) {
        SCOPED_TRACE(testing::Message()
                     << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1 << " " << std::hex << c.colour);
        auto small = makeFilled(20, 20, 0x80102030);
        auto whole = makeFilled(120, 120, 0x80102030);
        whole->setOrigin(Point{50, 50});
        small->drawAntialiasedLine(c.x0, c.y0, c.x1, c.y1, c.colour);
        whole->drawAntialiasedLine(c.x0, c.y0, c.x1, c.y1, c.colour);
        for (std::int32_t y = 0; y < 20; ++y)
            for (std::int32_t x = 0; x < 20; ++x)
                ASSERT_EQ(bufferPixel(*small, x, y), bufferPixel(*whole, x + 50, y + 50)) << x << "," << y;
    }
    // A clip only selects pixels: a far line, cut before drawing, gives the same pixels inside the clip.
    for (const Case& c :
         {Case{-5000.0f, 3.3f, 5000.0f, 12.7f, 0xC0FFFFFF}, Case{7.1f, -9e5f, 12.9f, 9e5f, 0x90FFFFFF}}) {
        auto clipped = makeFilled(20, 20, 0x80102030);
        auto open = makeFilled(20, 20, 0x80102030);
        clipped->setClipRect(Rect{5, 5, 15, 15});
        clipped->drawAntialiasedLine(c.x0, c.y0, c.x1, c.y1, c.colour);
        open->drawAntialiasedLine(c.x0, c.y0, c.x1, c.y1, c.colour);
        for (std::int32_t y = 5; y < 15; ++y)
            for (std::int32_t x = 5; x < 15; ++x)
                ASSERT_EQ(bufferPixel(*clipped, x, y), bufferPixel(*open, x, y))
                    << c.x0 << " " << x << "," << y;
    }
}

TEST(PictureLines, HugeAntialiasedLinesDrawTheirInside)
{
    auto p = makeFilled(12, 8, 0x00123456);
    p->drawAntialiasedLine(-1e30f, 5.0f, 1e30f, 5.0f, 0xFFFFFFFF);
    p->drawAntialiasedLine(3.0f, 3e9f, 3.0f, -3e9f, 0xFFFFFFFF);
    for (std::int32_t x = 0; x < 12; ++x)
        EXPECT_EQ(alphaAt(*p, x, 5), 255u) << x;
    for (std::int32_t y = 0; y < 8; ++y)
        EXPECT_EQ(alphaAt(*p, 3, y), 255u) << y;
    EXPECT_EQ(bufferPixel(*p, 0, 0), 0x00123456u);
}

}  // namespace
