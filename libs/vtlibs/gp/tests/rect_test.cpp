#include "vt/gp/Rect.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
using VT::GP::Point;
using VT::GP::Rect;

TEST(Rect, FromSizeAndEmptiness)
{
    EXPECT_EQ(Rect::fromSize(3, 4, 10, 20), (Rect{3, 4, 13, 24}));
    EXPECT_EQ(Rect::fromSize(3, 4, 10, 20).width(), 10);
    EXPECT_EQ(Rect::fromSize(3, 4, 10, 20).height(), 20);
    EXPECT_TRUE((Rect{5, 0, 5, 10}).isEmpty());
    EXPECT_TRUE((Rect{0, 5, 10, 5}).isEmpty());
    EXPECT_TRUE((Rect{6, 0, 5, 10}).isEmpty());
    EXPECT_FALSE((Rect{0, 0, 1, 1}).isEmpty());
    // Near the limits the edges wrap rather than overflow.
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    EXPECT_TRUE(Rect::fromSize(big, 0, 1, 1).isEmpty());
}

struct PointCase {
    Rect rect;
    Point point;
    bool inside;
};

TEST(Rect, ContainsPointUsesExclusiveEdges)
{
    const PointCase cases[] = {
        {{0, 0, 10, 10}, {0, 0}, true},   {{0, 0, 10, 10}, {9, 9}, true},   {{0, 0, 10, 10}, {10, 5}, false},
        {{0, 0, 10, 10}, {5, 10}, false}, {{0, 0, 10, 10}, {-1, 5}, false}, {{5, 5, 5, 10}, {5, 5}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rect.contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
}

struct PairCase {
    Rect a;
    Rect b;
    bool aContainsB;
    bool intersects;
    Rect common;
};

TEST(Rect, ContainsIntersectsAndIntersect)
{
    const PairCase cases[] = {
        {{0, 0, 10, 10}, {2, 2, 8, 8}, true, true, {2, 2, 8, 8}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true, true, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, false, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, false, {}},  // touching edges do not meet
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false, false, {}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, false, {}},
        // An empty other is still "contained" by its edges, yet meets nothing.
        {{0, 0, 10, 10}, {3, 3, 3, 3}, true, false, {}},
        // An empty rectangle contains nothing.
        {{5, 5, 5, 5}, {5, 5, 5, 5}, false, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.contains(c.b), c.aContainsB);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.intersects(c.a), c.intersects);
        Rect r = c.a;
        r.intersect(c.b);
        EXPECT_EQ(r, c.common);
    }
}

}  // namespace
