#include <gtest/gtest.h>

#include "vt/uia/Picture.h"
#include "vt/uia/PictureClipScope.h"

namespace {

using VT::GP::Point;
using VT::GP::Rect;
using VT::UIA::Picture;
using VT::UIA::PictureClipScope;

TEST(PictureClipScope, NestedScopesNarrowAndRestore)
{
    Picture p;
    ASSERT_TRUE(p.resize(40, 30, true));
    {
        PictureClipScope outer(p, Rect{5, 5, 30, 25});
        EXPECT_TRUE(p.isClipActive());
        EXPECT_EQ(p.getClipRect(), (Rect{5, 5, 30, 25}));
        {
            PictureClipScope inner(p, Rect{0, 10, 50, 20});  // within the outer clip
            EXPECT_EQ(p.getClipRect(), (Rect{5, 10, 30, 20}));
            {
                PictureClipScope disjoint(p, Rect{31, 0, 40, 5});
                EXPECT_TRUE(p.isClipActive());
                EXPECT_EQ(p.getClipRect(), Rect{});  // nothing may be drawn
            }
            EXPECT_EQ(p.getClipRect(), (Rect{5, 10, 30, 20}));
        }
        EXPECT_EQ(p.getClipRect(), (Rect{5, 5, 30, 25}));
    }
    EXPECT_FALSE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), (Rect{0, 0, 40, 30}));
}

TEST(PictureClipScope, OriginChangedInsideTheScopeIsRestored)
{
    Picture p;
    ASSERT_TRUE(p.resize(40, 30, true));
    p.setOrigin(Point{2, 3});
    p.setClipRect(Rect{0, 0, 20, 20});
    {
        PictureClipScope scope(p, Rect{4, 4, 10, 10});
        p.setOrigin(Point{-6, -6});  // a widget drawing its children moves the origin
        EXPECT_EQ(p.getClipRect(), (Rect{12, 13, 18, 19}));
    }
    EXPECT_EQ(p.getOrigin(), (Point{2, 3}));
    EXPECT_TRUE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), (Rect{0, 0, 20, 20}));
}

}  // namespace
