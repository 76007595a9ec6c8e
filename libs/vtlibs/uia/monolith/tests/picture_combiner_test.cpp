#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureClipScope.h"
#include "vt/uia/PictureCombiner.h"

namespace {

using VT::GP::Point;
using VT::GP::Rect;
using VT::UIA::Picture;
using VT::UIA::PictureCombiner;
namespace F = VT::UIA::PictureCombinerFunctors;
using namespace VT::UIA::test;

enum class Rule { blend, copy, copySimple, dye };

// One source pixel composed onto one target pixel by the rule.
std::uint32_t composed(Rule rule, std::uint32_t s, std::uint32_t d, std::uint32_t dye = 0)
{
    auto source = makeFilled(1, 1, s);
    auto target = makeFilled(1, 1, d);
    source->setHasTransparency(true);
    switch (rule) {
    case Rule::blend:
        target->blendPicture(0, 0, *source, 0);
        break;
    case Rule::copySimple:
        target->setSimpleBlend(true);
        [[fallthrough]];
    case Rule::copy:
        target->copyPicture(0, 0, *source, 0);
        break;
    case Rule::dye:
        PictureCombiner<F::DyeUsingAlphaMask>(*target, &dye).drawAt(0, 0, *source, 0);
        break;
    }
    return bufferPixel(*target, 0, 0);
}

TEST(PictureCombiner, KernelsFollowTheirIntegerFormulas)
{
    struct Case {
        Rule rule;
        std::uint32_t source, target, dye, expected;
    } cases[] = {
        // BlendUsingAlpha: k = D(sa da), c = D(cs k + cd (255 - k)), alpha stays.
        {Rule::blend, 0x80FF0000, 0xFF0000FF, 0, 0xFF80007F},  // k = 128: red 128, blue 127
        {Rule::blend, 0x80FF0000, 0x000000FF, 0, 0x000000FF},  // target alpha 0: unchanged
        {Rule::blend, 0x00FF0000, 0xFF0000FF, 0, 0xFF0000FF},  // source alpha 0: unchanged
        {Rule::blend, 0xFF123456, 0xFF0000FF, 0, 0xFF123456},  // both opaque: the source
        {Rule::blend, 0xFF123456, 0x800000FF, 0, 0x80091AAA},  // k = 128 from the target's alpha
        {Rule::blend, 0x01FFFFFF, 0x01000000, 0, 0x01000000},  // k = D(1) = 0
        // CopySource, straight-alpha over.
        {Rule::copy, 0x80FF0000, 0x000000FF, 0, 0x80FF0000},  // transparent target: the source pixel
        {Rule::copy, 0x00FF0000, 0x00123456, 0, 0x00000000},  // 0 onto 0: all four bytes 0
        {Rule::copy, 0x80FF0000, 0xFF000000, 0, 0xFF800000},  // A = 255, red (255 128 + 127) div 255
        {Rule::copy, 0x00FF0000, 0xFF123456, 0, 0xFF123456},  // transparent source onto opaque: unchanged
        {Rule::copy, 0xFF123456, 0x80ABCDEF, 0, 0xFF123456},  // opaque source replaces
        {Rule::copy, 0x40FFFFFF, 0x40000000, 0, 0x70929292},  // both translucent: A = 64 + 48
        {Rule::copy, 0x01FF00FF, 0x01FF00FF, 0, 0x02FF00FF},  // the division keeps full channels at 255
        // CopySource, simple rule.
        {Rule::copySimple, 0x80FF0000, 0xFF0000FF, 0, 0x807F007E},  // (255 128) >> 8, alpha := source
        {Rule::copySimple, 0xFF123456, 0x00ABCDEF, 0, 0xFF123456},
        {Rule::copySimple, 0x00123456, 0x40ABCDEF, 0, 0x40ABCDEF},
        {Rule::copySimple, 0x01FFFFFF, 0xFF000000, 0, 0x01000000},
        // DyeUsingAlphaMask: the source's alpha only, k = D(sa ca).
        {Rule::dye, 0x80000000, 0xFF0000FF, 0xFFFF0000, 0xFF80007F},
        {Rule::dye, 0xFF000000, 0x12345678, 0x00FF0000, 0x12345678},  // dye alpha 0: unchanged
        {Rule::dye, 0xFFFFFFFF, 0x20000000, 0xFF00FF00, 0x2000FF00},  // source colour is not read
        {Rule::dye, 0x00FFFFFF, 0xFF000000, 0xFF00FF00, 0xFF000000},
        {Rule::dye, 0xFF000000, 0xFF000000, 0x80FFFFFF, 0xFF808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.rule) << std::hex << " " << c.source << " onto " << c.target);
        EXPECT_EQ(composed(c.rule, c.source, c.target, c.dye), c.expected);
    }
}

TEST(PictureCombiner, OpaqueSourceIsCopiedWithAllFourBytes)
{
    auto source = makeFilled(3, 1, 0x10203040);  // alpha below 255, but the picture claims no transparency
    auto target = makeFilled(3, 1, 0xFFFFFFFF);
    target->copyPicture(0, 0, *source, 0);
    EXPECT_EQ(bufferPixel(*target, 2, 0), 0x10203040u);
}

// A source of distinct opaque pixels: which source pixel landed where shows in the target.
std::unique_ptr<Picture> labelled(std::int32_t w, std::int32_t h)
{
    return makePicture(w, h, [](std::int32_t x, std::int32_t y) { return 0xFF000000u | (y << 12) | x; });
}
Point labelOf(std::uint32_t p)
{
    return Point{static_cast<std::int32_t>(p & 0xFFF), static_cast<std::int32_t>((p >> 12) & 0xFFF)};
}

TEST(PictureCombiner, DrawAtPicksTheFrameAndKeepsItsIndexInRange)
{
    auto source = labelled(4, 12);
    source->setAnimations(3);
    struct Case {
        std::int32_t frame;
        std::int32_t firstRow;
    } cases[] = {{0, 0}, {1, 4}, {2, 8}, {7, 8}, {-3, 0}, {INT32_MAX, 8}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        auto target = makeFilled(6, 6, 0);
        target->copyPicture(1, 2, *source, c.frame);
        EXPECT_EQ(labelOf(bufferPixel(*target, 1, 2)), (Point{0, c.firstRow})) << c.frame;
        EXPECT_EQ(labelOf(bufferPixel(*target, 4, 5)), (Point{3, c.firstRow + 3})) << c.frame;
        EXPECT_EQ(bufferPixel(*target, 1, 1), 0u);  // only the frame's four rows
        EXPECT_EQ(bufferPixel(*target, 5, 5), 0u);
    }
}

TEST(PictureCombiner, SourceRectangleIsRelativeToTheFrameAndCutToIt)
{
    auto source = labelled(12, 4);
    source->setHorizontalFrames(true);
    source->setAnimations(3);  // frames of 4 x 4
    struct Case {
        Rect sourceRect;
        Rect drawn;        // target pixels that change
        Point firstLabel;  // the source pixel at the drawn area's corner
    } cases[] = {
        {{1, 1, 3, 4}, {5, 5, 7, 8}, {5, 1}},
        {{-2, -1, 2, 2}, {7, 6, 9, 8}, {4, 0}},  // cut at the frame's corner: the pixels stay aligned
        {{2, 0, 40, 40}, {5, 5, 7, 9}, {6, 0}},  // cut to the frame, never into the next one
        {{4, 0, 8, 4}, {0, 0, 0, 0}, {0, 0}},    // wholly outside the frame: nothing
        {{3, 3, 1, 1}, {0, 0, 0, 0}, {0, 0}},    // reversed: nothing
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sourceRect.left << "," << c.sourceRect.top);
        auto target = makeFilled(16, 16, 0);
        target->copyPicture(5, 5, *source, 1, c.sourceRect);
        for (std::int32_t y = 0; y < 16; ++y) {
            for (std::int32_t x = 0; x < 16; ++x) {
                const std::uint32_t p = bufferPixel(*target, x, y);
                if (c.sourceRect.left == INT32_MIN) {
                    // The whole frame, at the position its corner would have: far outside the target.
                    ASSERT_EQ(p, 0u);
                    continue;
                }
                if (c.drawn.contains(Point{x, y})) {
                    ASSERT_EQ(labelOf(p),
                              (Point{c.firstLabel.x + x - c.drawn.left, c.firstLabel.y + y - c.drawn.top}))
                        << x << "," << y;
                } else {
                    ASSERT_EQ(p, 0u) << x << "," << y;
                }
            }
        }
    }
}

// The source pixel the nine-slice puts at offset (x, y) of a target rectangle w x h, frame fw x fh.
Point nineSliceSource(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t fw,
                      std::int32_t fh, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    const auto axis = [](std::int32_t v, std::int32_t size, std::int32_t frame, std::int32_t lead,
                         std::int32_t trail) {
        if (v < lead)
            return v;
        if (v >= size - trail)
            return frame - trail + (v - (size - trail));
        return lead + (v - lead) % (frame - lead - trail);
    };
    return Point{axis(x, w, fw, l, r), axis(y, h, fh, t, b)};
}

TEST(PictureCombiner, NineSliceKeepsCornersAndTilesEdgesAndCentre)
{
    struct Case {
        std::int32_t sw, sh, l, t, r, b, w, h;
    } cases[] = {
        {30, 30, 10, 10, 10, 10, 50,
         40},  // corners at (0,0), (40,0), (0,30), (40,30); centre repeated 3 times
        {30, 30, 10, 10, 10, 10, 23, 29},  // edges shorter than one tile
        {7, 9, 2, 3, 1, 4, 40, 33},        // unequal margins, 4 x 2 centre
        {10, 10, 0, 3, 0, 3, 25, 18},      // top and bottom only
        {10, 10, 3, 0, 4, 0, 19, 26},
        {30, 30, 10, 10, 10, 10, 30, 31},  // one row more than the source: stretched, not drawn once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.w << "x" << c.h);
        auto source = labelled(c.sw, c.sh);
        source->setFixedTopBottom(c.t != 0 || c.b != 0);
        source->setFixedLeftRight(c.l != 0 || c.r != 0);
        source->setFixedLeft(c.l);
        source->setFixedTop(c.t);
        source->setFixedRight(c.r);
        source->setFixedBottom(c.b);
        auto target = makeFilled(c.w + 4, c.h + 4, 0);
        target->copyPictureNineSlice(Rect{2, 2, 2 + c.w, 2 + c.h}, *source, 0);
        for (std::int32_t y = 0; y < c.h + 4; ++y) {
            for (std::int32_t x = 0; x < c.w + 4; ++x) {
                const std::uint32_t p = bufferPixel(*target, x, y);
                if (x < 2 || y < 2 || x >= c.w + 2 || y >= c.h + 2) {
                    ASSERT_EQ(p, 0u) << x << "," << y;
                    continue;
                }
                ASSERT_EQ(labelOf(p), nineSliceSource(x - 2, y - 2, c.w, c.h, c.sw, c.sh, c.l, c.t, c.r, c.b))
                    << x << "," << y;
            }
        }
    }
}

TEST(PictureCombiner, NineSliceOfAFrame)
{
    auto source = labelled(8, 24);
    source->setAnimations(3);  // frames of 8 x 8
    source->setFixedTopBottom(true);
    source->setFixedLeftRight(true);
    for (auto set :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (source.get()->*set)(2);
    for (std::int32_t frame : {0, 1, 2, 9, -1}) {
        const std::int32_t k = frame < 0 ? 0 : frame > 2 ? 2 : frame;
        auto target = makeFilled(20, 13, 0);
        target->copyPictureNineSlice(Rect{0, 0, 20, 13}, *source, frame);
        for (std::int32_t y = 0; y < 13; ++y) {
            for (std::int32_t x = 0; x < 20; ++x) {
                Point expected = nineSliceSource(x, y, 20, 13, 8, 8, 2, 2, 2, 2);
                expected.y += 8 * k;
                ASSERT_EQ(labelOf(bufferPixel(*target, x, y)), expected) << frame << ": " << x << "," << y;
            }
        }
    }
}

TEST(PictureCombiner, TiledEdgeKeepsItsPhaseUnderAClip)
{
    auto source = labelled(30, 30);
    source->setFixedTopBottom(true);
    source->setFixedLeftRight(true);
    for (auto set :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (source.get()->*set)(10);
    // The top edge starts at x 10; a clip from x 23 cuts 13 of its columns: the pattern starts 3 columns
    // into the 10-column tile, as the unclipped drawing has it.
    auto unclipped = makeFilled(60, 40, 0);
    unclipped->copyPictureNineSlice(Rect{0, 0, 60, 40}, *source, 0);
    for (const std::optional<Rect>& clip :
         {std::optional<Rect>(Rect{23, 0, 60, 40}), std::optional<Rect>(Rect{23, 7, 47, 33})}) {
        auto clipped = makeFilled(60, 40, 0);
        clipped->copyPictureNineSlice(Rect{0, 0, 60, 40}, *source, 0, clip);
        EXPECT_EQ(labelOf(bufferPixel(*clipped, 23, clip->top)),
                  labelOf(bufferPixel(*unclipped, 23, clip->top)));
        if (clip->top == 0) {
            EXPECT_EQ(labelOf(bufferPixel(*clipped, 23, 0)), (Point{13, 0}));
        }
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 60; ++x)
                ASSERT_EQ(bufferPixel(*clipped, x, y),
                          clip->contains(Point{x, y}) ? bufferPixel(*unclipped, x, y) : 0u)
                    << x << "," << y;
    }
    // The same through tileRect with the target's own clip, and a phase that runs through several tiles.
    auto direct = makeFilled(40, 4, 0);
    direct->setClipRect(Rect{27, 0, 40, 4});
    PictureCombiner<F::CopySource>(*direct).tileRect(1, 0, 39, 4, *source, 10, 0, 10, 4);
    EXPECT_EQ(bufferPixel(*direct, 26, 0), 0u);
    EXPECT_EQ(labelOf(bufferPixel(*direct, 27, 0)), (Point{16, 0}));
    EXPECT_EQ(labelOf(bufferPixel(*direct, 31, 3)), (Point{10, 3}));
}

TEST(PictureCombiner, NineSliceWithoutMarginsDrawsOnceAtNaturalSize)
{
    auto source = labelled(5, 4);
    auto target = makeFilled(20, 20, 0);
    target->copyPictureNineSlice(Rect{3, 2, 18, 19}, *source, 0);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
            ASSERT_EQ(bufferPixel(*target, x, y), inside ? 0xFF000000u | ((y - 2) << 12) | (x - 3) : 0u);
        }
    // With a clip, the clip limits it.
    auto clipped = makeFilled(20, 20, 0);
    clipped->copyPictureNineSlice(Rect{3, 2, 18, 19}, *source, 0, Rect{0, 0, 5, 20});
    EXPECT_NE(bufferPixel(*clipped, 4, 2), 0u);
    EXPECT_EQ(bufferPixel(*clipped, 5, 2), 0u);
    EXPECT_FALSE(clipped->isClipActive());
}

TEST(PictureCombiner, NineSliceOfTheSourcesOwnSizeBlendsOnce)
{
    auto source =
        makePicture(12, 12, [](std::int32_t x, std::int32_t y) { return (0x60u + x + y) << 24 | 0xFF2010u; });
    source->setHasTransparency(true);
    source->setFixedTopBottom(true);
    source->setFixedLeftRight(true);
    for (auto set :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (source.get()->*set)(4);
    auto once = makeFilled(14, 14, 0xFF0000FF);
    once->blendPicture(1, 1, *source, 0);
    auto sliced = makeFilled(14, 14, 0xFF0000FF);
    sliced->blendPictureNineSlice(Rect{1, 1, 13, 13}, *source, 0);
    EXPECT_EQ(firstDifference(*once, *sliced), "");
}

TEST(PictureCombiner, EmptyRegionsAreSkipped)
{
    // Over with a transparent source turns transparent target pixels into 0: a skipped region keeps them.
    auto source = makePicture(9, 9, [](std::int32_t x, std::int32_t y) {
        return (x < 3 && y >= 3) ? 0x00FFFFFFu : 0xFF112233u;  // left edge and bottom-left corner empty
    });
    source->setHasTransparency(true);
    source->setFixedTopBottom(true);
    source->setFixedLeftRight(true);
    for (auto set :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (source.get()->*set)(3);
    source->updateEmptyRegionMasks();
    ASSERT_EQ(source->getEmptyRegionMask(0), (1u << 3) | (1u << 6));
    auto target = makeFilled(15, 15, 0x00ABCDEF);
    target->copyPictureNineSlice(Rect{0, 0, 15, 15}, *source, 0);
    EXPECT_EQ(bufferPixel(*target, 1, 5), 0x00ABCDEFu);   // left edge: skipped
    EXPECT_EQ(bufferPixel(*target, 1, 13), 0x00ABCDEFu);  // bottom-left corner: skipped
    EXPECT_EQ(bufferPixel(*target, 1, 1), 0xFF112233u);
    EXPECT_EQ(bufferPixel(*target, 7, 7), 0xFF112233u);

    // Without masks the same drawing visits the empty regions.
    source->setHasTransparency(false);
    source->updateEmptyRegionMasks();
    source->setHasTransparency(true);
    auto unskipped = makeFilled(15, 15, 0x00ABCDEF);
    unskipped->copyPictureNineSlice(Rect{0, 0, 15, 15}, *source, 0);
    EXPECT_EQ(bufferPixel(*unskipped, 1, 5), 0u);
}

TEST(PictureCombiner, HostileMarginsAndFramesStayInsideTheSource)
{
    // ASan reports any read outside the 6 x 6 source; the drawing must still follow the clamped margins.
    struct Case {
        std::int32_t l, t, r, b;
        bool drawn;
    } cases[] = {
        {-5, -5, -5, -5, true},  // negative: as 0, the whole frame is centre
        {100, 2, 1, 2, false},   // wider than the frame: no centre, nothing drawn
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, false},
        {2, 2, 2, 2, true},
    };
    for (const Case& c : cases) {
        auto source = labelled(6, 6);
        source->setFixedTopBottom(true);
        source->setFixedLeftRight(true);
        source->setFixedLeft(c.l);
        source->setFixedTop(c.t);
        source->setFixedRight(c.r);
        source->setFixedBottom(c.b);
        auto target = makeFilled(16, 16, 0);
        target->copyPictureNineSlice(Rect{0, 0, 16, 16}, *source, 3);
        EXPECT_EQ(bufferPixel(*target, 15, 15) != 0, c.drawn) << c.l;
        if (c.l == -5) {
            EXPECT_EQ(labelOf(bufferPixel(*target, 7, 13)), (Point{1, 1}));
        }
    }
    // Combining and tiling from areas outside the source read nothing outside it.
    auto source = labelled(6, 6);
    auto target = makeFilled(16, 16, 0);
    PictureCombiner<F::CopySource> combiner(*target);
    combiner.combineRect(0, 0, 16, 16, *source, -3, 4);  // rows 4, 5 and columns 0..5 of the source exist
    EXPECT_EQ(labelOf(bufferPixel(*target, 3, 0)), (Point{0, 4}));
    EXPECT_EQ(bufferPixel(*target, 2, 0), 0u);
    EXPECT_EQ(bufferPixel(*target, 3, 2), 0u);
    EXPECT_EQ(bufferPixel(*target, 9, 0), 0u);
    combiner.tileRect(0, 0, 16, 16, *source, 4, 4, 100, 100);  // the tile cut to the source's 2 x 2
    EXPECT_EQ(labelOf(bufferPixel(*target, 2, 3)), (Point{4, 5}));
    combiner.combineRect(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX, *source, 0, 0);
    combiner.tileRect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, *source, 0, 0, 6, 6);
}

TEST(PictureCombiner, DrawingStaysInsideClipAndBounds)
{
    auto source = labelled(10, 10);
    auto target = makeFilled(20, 20, 0);
    target->setOrigin(Point{5, 5});
    target->setClipRect(Rect{0, 0, 6, 6});  // buffer pixels 5..10
    target->copyPicture(-3, -3, *source, 0);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 11 && y >= 5 && y < 11;
            ASSERT_EQ(bufferPixel(*target, x, y) != 0, inside) << x << "," << y;
        }
    EXPECT_EQ(labelOf(bufferPixel(*target, 5, 5)), (Point{3, 3}));

    // Without a clip, an area beyond the picture is cut to its bounds rather than written past them.
    auto small = makeFilled(4, 4, 0);
    small->copyPicture(2, -1, *source, 0);
    EXPECT_EQ(labelOf(bufferPixel(*small, 2, 0)), (Point{0, 1}));
    EXPECT_EQ(labelOf(bufferPixel(*small, 3, 3)), (Point{1, 4}));
    EXPECT_EQ(bufferPixel(*small, 1, 0), 0u);
}

}  // namespace
