#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"

namespace {

using VT::GP::Point;
using VT::GP::Rect;
using VT::UIA::Picture;
using namespace VT::UIA::test;

TEST(PictureDrawing, SolidColourRule)
{
    struct Case {
        std::uint32_t colour, pixel;
        bool simple;
        std::uint32_t blended;  // blendPixel
        std::uint32_t filled;   // fillRect and the spans
    } cases[] = {
        {0x80FF0000, 0xFF000000, false, 0xFF800000, 0xFF800000},  // A = 255, red (255 128 + 127) div 255
        {0xFF123456, 0x00ABCDEF, false, 0xFF123456, 0xFF123456},  // opaque replaces
        {0x00FFFFFF, 0x00ABCDEF, false, 0x00000000, 0x00ABCDEF},  // alpha 0: only blendPixel applies it
        {0x00FFFFFF, 0x80ABCDEF, false, 0x80ABCDEF, 0x80ABCDEF},
        {0x80FF0000, 0x00000000, false, 0x80FF0000, 0x80FF0000},
        {0x80FF0000, 0xFF000000, true, 0x007F0000, 0x007F0000},  // simple: (255 128 + 0) >> 8, alpha 0
        {0x00FFFFFF, 0x00ABCDEF, true, 0x00ABCDEF, 0x00ABCDEF},  // simple, alpha 0: nothing
        {0xFF123456, 0x00ABCDEF, true, 0xFF123456, 0xFF123456},
        {0x01FFFFFF, 0xFF000000, true, 0x00000000, 0x00000000},  // (255 x 1 + 0 x 255) >> 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.colour << " onto " << c.pixel << " simple " << c.simple);
        auto p = makeFilled(3, 3, c.pixel);
        p->setSimpleBlend(c.simple);
        p->blendPixel(0, 0, c.colour);
        EXPECT_EQ(bufferPixel(*p, 0, 0), c.blended);
        p->setPixelClipped(1, 0, c.colour);
        EXPECT_EQ(bufferPixel(*p, 1, 0), c.blended);
        p->fillRect(0, 1, 1, 1, c.colour);
        EXPECT_EQ(bufferPixel(*p, 0, 1), c.filled);
        p->drawHorizontalLine(1, 1, 2, c.colour);
        EXPECT_EQ(bufferPixel(*p, 2, 1), c.filled);
        p->drawVerticalLine(2, 2, 1, c.colour);
        EXPECT_EQ(bufferPixel(*p, 2, 2), c.filled);
        EXPECT_EQ(bufferPixel(*p, 0, 2), c.pixel);
    }
}

// Which pixels of a picture differ from `background`: one text row per picture row, '#' changed.
std::string changed(const Picture& p, std::uint32_t background)
{
    std::string out;
    for (std::int32_t y = 0; y < p.getHeight(); ++y) {
        for (std::int32_t x = 0; x < p.getWidth(); ++x)
            out += bufferPixel(p, x, y) == background ? '.' : '#';
        out += '\n';
    }
    return out;
}

TEST(PictureDrawing, RectangleFrame)
{
    struct Case {
        Rect rect;  // x, y, w, h as left, top, right, bottom fields
        std::optional<Rect> clip;
        const char* expected;
    } cases[] = {
        {{0, 0, 5, 1}, {}, "#####.\n......\n......\n......\n"},
        {{0, 0, 5, 2}, {}, "#####.\n#####.\n......\n......\n"},
        {{0, 0, 5, 3}, {}, "#####.\n#...#.\n#####.\n......\n"},
        {{1, 0, 4, 4}, {}, ".####.\n.#..#.\n.#..#.\n.####.\n"},
        {{1, 0, 4, 4}, Rect{0, 0, 6, 4}, ".####.\n.#..#.\n.#..#.\n.####.\n"},  // clip leaves it whole
        {{1, 0, 4, 4}, Rect{2, 0, 6, 4}, "..###.\n....#.\n....#.\n..###.\n"},  // left edge cut
        {{1, 0, 4, 4}, Rect{0, 1, 6, 4}, "......\n.#..#.\n.#..#.\n.####.\n"},  // top edge cut
        {{1, 0, 4, 4}, Rect{0, 1, 6, 3}, "......\n.#..#.\n.#..#.\n......\n"},  // top and bottom cut
        {{1, 0, 4, 4}, Rect{2, 1, 4, 3}, "......\n......\n......\n......\n"},  // only the inside left
        {{-2, -1, 4, 3}, {}, ".#....\n##....\n......\n......\n"},              // without a clip: the bounds
        {{0, 0, 0, 3}, {}, "......\n......\n......\n......\n"},
        {{0, 0, 3, -1}, {}, "......\n......\n......\n......\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.left << "," << c.rect.top << " " << c.rect.right << "x" << c.rect.bottom);
        auto p = makeFilled(6, 4, 0xFF000000);
        if (c.clip)
            p->setClipRect(*c.clip);
        p->drawRectangleFrame(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, 0xFFFFFFFF);
        EXPECT_EQ(changed(*p, 0xFF000000), c.expected);
    }
    // Corners belong to the rows: a translucent outline blends every pixel once.
    auto p = makeFilled(4, 4, 0xFF000000);
    p->drawRectangleFrame(0, 0, 4, 4, 0x80FFFFFF);
    for (Point at : {Point{0, 0}, Point{3, 0}, Point{0, 3}, Point{3, 3}, Point{0, 1}, Point{3, 2}})
        EXPECT_EQ(bufferPixel(*p, at.x, at.y), 0xFF808080u) << at.x << "," << at.y;
}

TEST(PictureDrawing, SpansAndFillsStayInsideClipAndBounds)
{
    auto p = makeFilled(6, 4, 0xFF000000);
    p->drawHorizontalLine(1, 1, -3, 0xFFFFFFFF);  // negative length: nothing
    p->drawVerticalLine(1, 1, 0, 0xFFFFFFFF);
    p->fillRect(0, 0, -1, 2, 0xFFFFFFFF);
    EXPECT_EQ(changed(*p, 0xFF000000), "......\n......\n......\n......\n");

    p->fillRect(-100, 2, 1000, 5, 0xFFFFFFFF);  // no clip: cut to the picture
    p->drawVerticalLine(4, -5, INT32_MAX, 0xFFFFFFFF);
    p->drawHorizontalLine(INT32_MAX - 1, 0, INT32_MAX, 0xFFFFFFFF);
    EXPECT_EQ(changed(*p, 0xFF000000), "....#.\n....#.\n######\n######\n");

    auto q = makeFilled(6, 4, 0xFF000000);
    q->setOrigin(Point{1, 1});
    q->setClipRect(Rect{0, 0, 3, 2});
    q->fillRect(-1, -1, 10, 10, 0x80FFFFFF);
    q->drawHorizontalLine(-1, 2, 9, 0xFFFFFFFF);  // below the clip
    EXPECT_EQ(changed(*q, 0xFF000000), "......\n.###..\n.###..\n......\n");
    EXPECT_EQ(bufferPixel(*q, 1, 1), 0xFF808080u);

    // A fill as wide as the picture is one run; its result is that of row-by-row filling.
    auto whole = makeFilled(7, 5, 0x40102030);
    whole->fillRect(0, 1, 7, 3, 0x80FF8040);
    auto rows = makeFilled(7, 5, 0x40102030);
    for (std::int32_t y = 1; y < 4; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            rows->blendPixel(x, y, 0x80FF8040);
    EXPECT_EQ(firstDifference(*whole, *rows), "");
}

TEST(PictureDrawing, WholeAreaOperations)
{
    auto p = makePicture(3, 5, [](std::int32_t x, std::int32_t y) { return patternPixel(x, y); });
    p->flipVertical();
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            ASSERT_EQ(bufferPixel(*p, x, y), patternPixel(x, 4 - y));  // odd height: the middle row stays
    // A picture without columns (a TGA with a side of 0) has no rows to swap.
    auto empty = makePicture(0, 4, [](std::int32_t, std::int32_t) { return 0u; });
    empty->flipVertical();
    EXPECT_EQ(empty->getHeight(), 4);

    auto q = makeFilled(4, 4, 0x80FF0000);
    q->setOrigin(Point{1, 0});
    q->setClipRect(Rect{0, 0, 1, 1});
    q->invertRect(-1, 0, 2, 1);  // clipped to one pixel
    EXPECT_EQ(bufferPixel(*q, 1, 0), 0x8000FFFFu);
    EXPECT_EQ(bufferPixel(*q, 0, 0), 0x80FF0000u);

    q->writeRect(Rect{1, 1, 3, 3}, 0x12345678);  // not clipped; origin applied
    EXPECT_EQ(changed(*q, 0x80FF0000), ".#..\n..##\n..##\n....\n");
    q->writeRect(Rect{2, 2, 2, 9}, 0);              // empty: nothing
    q->writeRect(Rect{-50, 3, 50, 9}, 0xFFFFFFFF);  // kept inside the buffer
    EXPECT_EQ(changed(*q, 0x80FF0000), ".#..\n..##\n..##\n####\n");

    q->fill(0x01020304);
    EXPECT_EQ(changed(*q, 0x01020304), "....\n....\n....\n....\n");
}

}  // namespace
