// The memory paint context that drag images are made in.
#include <gtest/gtest.h>

#include "vt/uia/DeviceContext.h"
#include "vt/uia/Picture.h"

using namespace VT::UIA;

namespace {

// Two frames side by side, 3 x 2 each; every pixel names its frame, column and row.
void fillTwoFrames(Picture& p)
{
    ASSERT_TRUE(p.resize(6, 2, true));
    p.setAnimations(2);
    p.setHorizontalFrames(true);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
            *p.pixelAt(x, y) = 0x80000000u | static_cast<std::uint32_t>((x / 3) << 16 | (x % 3) << 8 | y);
        }
    }
}

std::uint32_t at(const PictureDC& dc, std::int32_t x, std::int32_t y)
{
    return dc.getBitmapPixels()[static_cast<std::size_t>(y) * dc.getBitmapWidth() + x];
}

TEST(PictureDC, HoldsThePicturesFirstFrameWithItsAlpha)
{
    Picture p;
    fillTwoFrames(p);
    const PictureDC dc(p);
    ASSERT_TRUE(dc.hasBitmap());
    EXPECT_EQ(dc.getBitmapWidth(), 3);
    EXPECT_EQ(dc.getBitmapHeight(), 2);
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            EXPECT_EQ(at(dc, x, y), 0x80000000u | static_cast<std::uint32_t>(x << 8 | y)) << x << "," << y;
        }
    }
}

TEST(PictureDC, BlitsAFrameClippedToTheBitmapAndIgnoresPaintCalls)
{
    Picture p;
    fillTwoFrames(p);
    PictureDC dc;
    ASSERT_TRUE(dc.createBitmap(4, 3));
    dc.blitPicture(p, 2, -1, 1);  // frame 1, its first row above the bitmap, its last column beyond it
    dc.blitPicture(p, 5, 0, 0);   // wholly outside
    const std::uint32_t f1 = 0x80010000u;
    const std::uint32_t expected[3][4] = {{0, 0, f1 | 0x0001, f1 | 0x0101}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(at(dc, x, y), expected[y][x]) << x << "," << y;
        }
    }
    dc.drawPicture(p, false);  // no paint is running in a memory context
    EXPECT_EQ(at(dc, 0, 0), 0u);
}

TEST(PictureDC, TakingTheBitmapLeavesNoneAndEmptyInputsMakeNone)
{
    Picture p;
    fillTwoFrames(p);
    PictureDC dc(p);
    const std::vector<std::uint32_t> taken = dc.takeBitmap();
    EXPECT_EQ(taken.size(), 6u);
    EXPECT_FALSE(dc.hasBitmap());
    EXPECT_EQ(dc.getBitmapPixels(), nullptr);
    dc.blitPicture(p);  // nothing to copy into

    Picture empty;
    EXPECT_FALSE(PictureDC(empty).hasBitmap());
    EXPECT_FALSE(dc.createBitmap(0, 5));
    EXPECT_FALSE(dc.hasBitmap());
}

}  // namespace
