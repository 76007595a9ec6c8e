#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"

namespace {

using VT::GP::Point;
using VT::GP::Rect;
using VT::UIA::Picture;
using namespace VT::UIA::test;

TEST(Picture, NewPictureHasNothing)
{
    Picture p;
    EXPECT_EQ(p.getWidth(), 0);
    EXPECT_EQ(p.getHeight(), 0);
    EXPECT_EQ(p.getBuffer(), nullptr);
    EXPECT_EQ(p.getPixels(), nullptr);
    EXPECT_EQ(p.getCapacity(), 0u);
    EXPECT_EQ(p.getHeaderSize(), 40u);
    EXPECT_EQ(p.getFrameOrientation(), 1);
    EXPECT_EQ(p.getAnimations(), 0u);
    EXPECT_FALSE(p.isClipActive());
    EXPECT_FALSE(p.isSimpleBlend());
    EXPECT_EQ(p.getClipRect(), Rect{});
    EXPECT_EQ(p.getOrigin(), Point{});
    EXPECT_TRUE(p.getEmptyRegionMasks().empty());
}

TEST(Picture, ResizeGivesExactBufferAndResetsOriginAndClip)
{
    Picture p;
    ASSERT_TRUE(p.resize(10, 5, true));
    EXPECT_EQ(p.getCapacity(), 240u);
    EXPECT_EQ(p.getWidth(), 10);
    EXPECT_EQ(p.getHeight(), 5);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(p.getPixels()), p.getBuffer() + 40);
    EXPECT_EQ(p.getClipRect(), (Rect{0, 0, 10, 5}));
    EXPECT_FALSE(p.isClipActive());

    // Every pixel is writable and readable (ASan sees a short buffer).
    for (std::int32_t i = 0; i < 50; ++i)
        p.getPixels()[i] = static_cast<std::uint32_t>(i);
    EXPECT_EQ(p.getPixels()[49], 49u);

    p.setOrigin(Point{2, 1});
    p.setClipRect(Rect{0, 0, 3, 3});
    ASSERT_TRUE(p.resize(10, 5, false));
    EXPECT_EQ(p.getOrigin(), Point{});
    EXPECT_FALSE(p.isClipActive());
    EXPECT_EQ(p.getClipRect(), (Rect{0, 0, 10, 5}));
}

TEST(Picture, BlockIsReusedUnlessForcedOrTooSmall)
{
    Picture p;
    ASSERT_TRUE(p.resize(20, 10, true));
    const std::uint8_t* block = p.getBuffer();
    ASSERT_TRUE(p.resize(20, 10, true));  // same size: nothing happens, even with force
    EXPECT_EQ(p.getBuffer(), block);

    ASSERT_TRUE(p.resize(5, 5, false));  // smaller without force keeps the larger block
    EXPECT_EQ(p.getCapacity(), 840u);
    EXPECT_EQ(p.getBuffer(), block);
    EXPECT_EQ(p.getWidth(), 5);

    ASSERT_TRUE(p.resize(5, 5, true));
    EXPECT_EQ(p.getCapacity(), 40u + 4 * 25);

    ASSERT_TRUE(p.resize(30, 30, false));  // larger always replaces the block
    EXPECT_EQ(p.getCapacity(), 40u + 4 * 900);
    p.getPixels()[899] = 1;
}

TEST(Picture, AllocateNeitherSizesNorClearsButPlacesThePixels)
{
    Picture p;
    ASSERT_TRUE(p.allocate(4, 4, false));
    EXPECT_EQ(p.getWidth(), 0);
    EXPECT_EQ(p.getHeight(), 0);
    EXPECT_EQ(p.getCapacity(), 104u);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(p.getPixels()), p.getBuffer() + 40);
}

TEST(Picture, AnActiveClipNeverOutlivesAReplacedBuffer)
{
    // A forced allocate frees the old block and leaves the picture 0 x 0, as a failed resize does: a clip
    // kept from the old size must not let drawing reach past the new, smaller block.
    Picture p;
    ASSERT_TRUE(p.resize(10, 10, true));
    p.setClipRect(Rect{0, 0, 10, 10});
    ASSERT_TRUE(p.allocate(2, 2, true));
    EXPECT_EQ(p.getWidth(), 0);
    EXPECT_TRUE(p.isClipActive());
    EXPECT_TRUE(p.getClipRect().isEmpty());
    p.fillRect(0, 0, 10, 10, 0xFF00FF00);
    p.drawLine(0, 0, 9, 9, 0xFF00FF00);
    p.setPixelClipped(5, 0, 0xFF00FF00);
}

TEST(Picture, RefusesSizesWhoseBufferWouldPassTwoGigabytes)
{
    // Each of these wraps, in 32-bit arithmetic, to a buffer far too short for its pixels.
    struct Case {
        std::int32_t width;
        std::int32_t height;
    } cases[] = {
        {65536, 65536},  // 4wh = 2^34, wraps to 0
        {32768, 16384},  // 2^31 + 40 bytes
        {INT32_MAX, 2},  // 4wh wraps to -8
        {1, 536870903},  // 40 + 4h = 2^31 + 4
        {-1, 10},        // negative sizes mean nothing
        {10, -1},
        {-65536, -65536},  // positive product, still refused
        {INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Picture p;
        ASSERT_TRUE(p.resize(3, 2, true));
        p.getPixels()[5] = 0x12345678;
        EXPECT_FALSE(p.resize(c.width, c.height, true));
        EXPECT_FALSE(p.allocate(c.width, c.height, true));
        // The refusal changes nothing: the picture keeps its size and pixels.
        EXPECT_EQ(p.getWidth(), 3);
        EXPECT_EQ(p.getHeight(), 2);
        EXPECT_EQ(p.getCapacity(), 64u);
        EXPECT_EQ(p.getPixels()[5], 0x12345678u);
    }
}

TEST(Picture, FramesAreCutAlongTheOrientation)
{
    struct Case {
        std::int32_t width, height, orientation;
        std::uint32_t animations;
        std::int32_t frameWidth, frameHeight;
        std::vector<Point> corners;  // of frames 0, 1, ... and of out-of-range indexes
    } cases[] = {
        {30, 90, 1, 3, 30, 30, {{0, 0}, {0, 30}, {0, 60}}},
        {90, 30, 2, 3, 30, 30, {{0, 0}, {30, 0}, {60, 0}}},
        {90, 30, 0, 3, 30, 30, {{0, 0}, {30, 0}, {60, 0}}},
        {22, 264, 1, 12, 22, 22, {{0, 0}, {0, 22}}},
        {31, 10, 2, 3, 10, 10, {{0, 0}, {10, 0}, {20, 0}}},  // integer division leaves a column over
        {30, 30, 1, 0, 30, 30, {{0, 0}}},
        {30, 30, 1, 1, 30, 30, {{0, 0}}},
        {2, 5, 2, 4, 0, 5, {{0, 0}, {0, 0}}},  // more frames than columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " o" << c.orientation << " n" << c.animations);
        Picture p;
        ASSERT_TRUE(p.resize(c.width, c.height, true));
        p.setFrameOrientation(c.orientation);
        p.setAnimations(c.animations);
        EXPECT_EQ(p.getFrameWidth(), c.frameWidth);
        EXPECT_EQ(p.getFrameHeight(), c.frameHeight);
        for (std::size_t k = 0; k < c.corners.size(); ++k)
            EXPECT_EQ(p.getFrameCorner(static_cast<std::int64_t>(k)), c.corners[k]) << "frame " << k;
        // Indexes beyond the frames are limited to the last one, negative ones to the first.
        const std::uint32_t n = c.animations > 1 ? c.animations : 1;
        EXPECT_EQ(p.getFrameCorner(n + 4), p.getFrameCorner(n - 1));
        EXPECT_EQ(p.getFrameCorner(-7), (Point{0, 0}));
    }
}

TEST(Picture, MarginsInForceFollowTheFlagsAndStayInsideTheFrame)
{
    struct Case {
        std::uint32_t flags;
        std::int32_t top, bottom, left, right;
        Picture::Margins expected;
    } cases[] = {
        {3, 5, 6, 7, 8, {7, 5, 8, 6}},
        {1, 5, 6, 7, 8, {0, 5, 0, 6}},
        {2, 5, 6, 7, 8, {7, 0, 8, 0}},
        {0, 5, 6, 7, 8, {0, 0, 0, 0}},
        {3, -4, 100, -1, 1000, {0, 0, 20, 10}},  // a hostile stylesheet: kept within the 20 x 10 frame
        {3, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, {20, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        Picture p;
        ASSERT_TRUE(p.resize(20, 30, true));
        p.setAnimations(3);  // frames of 20 x 10
        p.setFixedTopBottom((c.flags & 1) != 0);
        p.setFixedLeftRight((c.flags & 2) != 0);
        p.setFixedTop(c.top);
        p.setFixedBottom(c.bottom);
        p.setFixedLeft(c.left);
        p.setFixedRight(c.right);
        const Picture::Margins m = p.getMarginsInForce();
        EXPECT_EQ(m.left, c.expected.left);
        EXPECT_EQ(m.top, c.expected.top);
        EXPECT_EQ(m.right, c.expected.right);
        EXPECT_EQ(m.bottom, c.expected.bottom);
    }
}

// A 12 x 12 frame with margins 4 whose nine regions are visible except those in `emptyRegions`.
std::unique_ptr<Picture> nineRegionPicture(std::uint32_t emptyRegions, std::int32_t frames = 1,
                                           std::uint32_t flags = 3)
{
    auto p = makePicture(12, 12 * frames, [&](std::int32_t x, std::int32_t y) {
        const std::int32_t region = 3 * ((y % 12) / 4) + x / 4;
        const std::uint32_t empty = emptyRegions >> (9 * (y / 12));  // per frame
        // One visible pixel at the last position of the region, so a scan must reach it.
        const bool last = x % 4 == 3 && y % 4 == 3;
        return ((empty >> region) & 1) != 0 || !last ? 0x00FFFFFFu : 0x01000000u;
    });
    p->setAnimations(static_cast<std::uint32_t>(frames));
    p->setHasTransparency(true);
    p->setFixedTopBottom((flags & 1) != 0);
    p->setFixedLeftRight((flags & 2) != 0);
    for (auto set :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (p.get()->*set)(4);
    return p;
}

TEST(Picture, EmptyRegionMasksMarkWhollyTransparentRegions)
{
    for (std::uint32_t empty : {0u, 73u, 16u, 511u, 0x155u, 0xAAu}) {
        auto p = nineRegionPicture(empty);
        p->updateEmptyRegionMasks();
        ASSERT_EQ(p->getEmptyRegionMasks().size(), 1u);
        EXPECT_EQ(p->getEmptyRegionMask(0), empty);
    }
}

TEST(Picture, EmptyRegionMasksPerFrame)
{
    auto p = nineRegionPicture(73u | (16u << 9) | (0u << 18), 3);
    p->updateEmptyRegionMasks();
    EXPECT_EQ(p->getEmptyRegionMasks(), (std::vector<std::uint32_t>{73, 16, 0}));
    EXPECT_EQ(p->getEmptyRegionMask(3), 0u);  // beyond the array: nothing skipped
    EXPECT_EQ(p->getEmptyRegionMask(-1), 0u);

    // Side by side: the same frames laid out horizontally.
    auto wide = makePicture(
        36, 12, [&](std::int32_t x, std::int32_t y) { return bufferPixel(*p, x % 12, y + 12 * (x / 12)); });
    wide->setHorizontalFrames(true);
    wide->setAnimations(3);
    wide->setHasTransparency(true);
    wide->setFixedTopBottom(true);
    wide->setFixedLeftRight(true);
    wide->setFixedTop(4);
    wide->setFixedBottom(4);
    wide->setFixedLeft(4);
    wide->setFixedRight(4);
    wide->updateEmptyRegionMasks();
    EXPECT_EQ(wide->getEmptyRegionMasks(), (std::vector<std::uint32_t>{73, 16, 0}));
}

TEST(Picture, ZeroWidthRegionsCountAsEmpty)
{
    // Only the top and bottom margins are in force: left and right columns have no width.
    auto p = nineRegionPicture(0, 1, 1);
    p->updateEmptyRegionMasks();
    EXPECT_EQ(p->getEmptyRegionMask(0), 0x16Du);  // bits 0, 2, 3, 5, 6, 8
}

TEST(Picture, EmptyRegionMasksStayEmptyWithoutUse)
{
    {
        auto p = nineRegionPicture(511);
        p->setHasTransparency(false);  // an opaque picture has nothing to skip
        p->updateEmptyRegionMasks();
        EXPECT_TRUE(p->getEmptyRegionMasks().empty());
    }
    {
        auto p = nineRegionPicture(511, 1, 0);
        p->updateEmptyRegionMasks();
        EXPECT_TRUE(p->getEmptyRegionMasks().empty());
    }
    {
        auto p = nineRegionPicture(511);
        p->setFixedLeft(6);
        p->setFixedRight(6);  // no centre left
        p->updateEmptyRegionMasks();
        EXPECT_TRUE(p->getEmptyRegionMasks().empty());
    }
    {
        Picture p;  // no pixels
        p.setHasTransparency(true);
        p.setFixedTopBottom(true);
        p.updateEmptyRegionMasks();
        EXPECT_TRUE(p.getEmptyRegionMasks().empty());
    }
    {
        // Recomputing clears what an earlier computation left.
        auto p = nineRegionPicture(73);
        p->updateEmptyRegionMasks();
        p->setFixedLeftRight(false);
        p->setFixedTopBottom(false);
        p->updateEmptyRegionMasks();
        EXPECT_TRUE(p->getEmptyRegionMasks().empty());
    }
}

TEST(Picture, ClipIsLimitedToTheBuffer)
{
    struct Case {
        Point origin;
        Rect rect;
        Rect clip;
    } cases[] = {
        {{3, 2}, {-5, -5, 100, 100}, {0, 0, 7, 3}},
        {{-3, -2}, {-5, -5, 100, 100}, {3, 2, 13, 7}},
        {{0, 0}, {2, 1, 4, 3}, {2, 1, 4, 3}},
        {{0, 0}, {20, 0, 30, 5}, {0, 0, 0, 0}},  // outside: nothing
        {{0, 0}, {4, 4, 2, 2}, {0, 0, 0, 0}},    // reversed: empty
        {{12, 0}, {0, 0, 10, 5}, {0, 0, 0, 0}},  // the origin moved the buffer away
        {{INT32_MIN, 0}, {0, 0, 10, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y);
        Picture p;
        ASSERT_TRUE(p.resize(10, 5, true));
        p.setOrigin(c.origin);
        p.setClipRect(c.rect);
        EXPECT_TRUE(p.isClipActive());
        EXPECT_EQ(p.getClipRect(), c.clip);
    }
}

TEST(Picture, OriginMovesTheClipWithTheBuffer)
{
    Picture p;
    ASSERT_TRUE(p.resize(10, 5, true));
    p.setClipRect(Rect{2, 1, 6, 4});
    p.setOrigin(Point{1, 1});  // the same buffer pixels are now (1, 0)-(5, 3)
    EXPECT_EQ(p.getClipRect(), (Rect{1, 0, 5, 3}));
    p.setOrigin(Point{-2, 0});
    EXPECT_EQ(p.getClipRect(), (Rect{4, 1, 8, 4}));
    p.setOrigin(Point{4, 0});  // buffer columns 2-5 would lie at -2..1: cut at 0
    EXPECT_EQ(p.getClipRect(), (Rect{0, 1, 2, 4}));

    Picture q;
    ASSERT_TRUE(q.resize(10, 5, true));
    q.setOrigin(Point{3, 3});  // without a clip only the origin changes
    EXPECT_FALSE(q.isClipActive());
    EXPECT_EQ(q.getClipRect(), (Rect{0, 0, 10, 5}));
    EXPECT_EQ(q.getOrigin(), (Point{3, 3}));
    EXPECT_EQ(q.pixelAt(-3, -3), q.getPixels());
    EXPECT_EQ(q.pixelAt(0, 0), q.getPixels() + 33);
}

TEST(Picture, ClipRectCutsAndReportsTheShift)
{
    struct Case {
        Rect in;
        bool result;
        Rect out;
        std::int32_t dx, dy;
    } cases[] = {
        {{10, 10, 0, 0}, true, {10, 10, 5, 5}, -5, -5},
        {{0, 0, 10, 10}, true, {5, 5, 10, 10}, -5, -5},
        {{6, 7, 8, 9}, true, {6, 7, 8, 9}, 0, 0},
        {{18, 2, 30, 8}, true, {18, 5, 20, 8}, 0, -3},
        {{30, 0, 0, 30}, true, {20, 5, 5, 20}, -5, -5},  // reversed in x only
        {{0, 0, 5, 30}, false, {0, 0, 5, 30}, 0, 0},     // touches the clip's edge only
        {{INT32_MIN, 6, INT32_MAX, 7}, true, {5, 6, 20, 7}, INT32_MIN, 0},
    };
    Picture p;
    ASSERT_TRUE(p.resize(30, 30, true));
    p.setClipRect(Rect{5, 5, 20, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom);
        Rect r = c.in;
        std::int32_t dx = 99, dy = 99;
        EXPECT_EQ(p.clipRect(r, &dx, &dy), c.result);
        EXPECT_EQ(r, c.out);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
    Rect r{0, 0, 10, 10};
    EXPECT_TRUE(p.clipRect(r, nullptr, nullptr));  // the shifts are optional
    EXPECT_EQ(r, (Rect{5, 5, 10, 10}));
}

}  // namespace
