#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "support/PictureFixtures.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {
namespace {

// DejaVu Sans (TTFd 1) at 12 pixels: line height 20, ascent 15; '+' advances 10 pixels.
FontDescription dejaVu12(std::uint32_t flags = 0)
{
    FontDescription d;
    d.resourceId = 1;
    d.size = 12;
    d.styleFlags = flags;
    return d;
}

constexpr std::uint32_t clear = 0x00000000u;
constexpr std::uint32_t ink = 0xFF000000u;

// The rows and columns that something was drawn on.
struct Inked {
    std::optional<int> top, bottom, left, right;  // bottom and right inclusive
};

Inked inked(const Picture& p, std::uint32_t background = clear)
{
    Inked r;
    for (int y = 0; y < p.getHeight(); ++y) {
        for (int x = 0; x < p.getWidth(); ++x) {
            if (test::bufferPixel(p, x, y) == background)
                continue;
            if (!r.top)
                r.top = y;
            r.bottom = y;
            r.left = r.left ? std::min(*r.left, x) : x;
            r.right = r.right ? std::max(*r.right, x) : x;
        }
    }
    return r;
}

// Rows with ink, as runs [first, last].
std::vector<std::pair<int, int>> inkedRowRuns(const Picture& p)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < p.getHeight(); ++y) {
        bool any = false;
        for (int x = 0; x < p.getWidth() && !any; ++x)
            any = test::bufferPixel(p, x, y) != clear;
        if (!any)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    return runs;
}

class TextDraw : public ::testing::Test {
protected:
    Font font{dejaVu12()};
    const GlyphEntry& glyph(std::uint32_t c) { return *font.getSizedFace()->getGlyph(c); }
    // Where the top row of 'H' lands for a baseline.
    int hTop(int baseline) { return baseline - glyph('H').bitmapTop; }
};

TEST_F(TextDraw, TheFontHasTheMetricsTheseTestsAssume)
{
    ASSERT_EQ(font.getLineHeight(), 20);
    ASSERT_EQ(font.getSizedFace()->getAscent(), 15);
    ASSERT_EQ(font.getCharAdvance('+'), 10);
}

// Two lines with spacing 4 make a block of 44 pixels; centred in 100 the first baseline is
// top + 15 + 28.
TEST_F(TextDraw, LinesAreStackedAndTheBlockIsPlacedByTheVerticalFlags)
{
    struct Case {
        const char* what;
        const char* text;
        std::uint32_t flags;
        std::int32_t spacing;
        int firstBaseline;
    };
    const int top = 10;
    const Case cases[] = {
        {"centred", "H\nH", 0, 4, top + 15 + (100 - 44) / 2},
        {"top", "H\nH", Font::alignTop, 4, top + 15},
        {"bottom", "H\nH", Font::alignBottom, 4, top + 100 - 44 + 15},
        {"bottom before top", "H\nH", Font::alignBottom | Font::alignTop, 4, top + 100 - 44 + 15},
        {"a trailing break is a line", "H\nH\n", 0, 4, top + 15 + (100 - 68) / 2},
        {"negative spacing", "H\nH", Font::alignTop, -6, top + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = test::makeFilled(60, 130, clear);
        font.drawText(*picture, GP::Rect{0, top, 60, top + 100}, c.text, -1, ink, c.flags, c.spacing);
        const auto runs = inkedRowRuns(*picture);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].first, hTop(c.firstBaseline));
        EXPECT_EQ(runs[1].first, hTop(c.firstBaseline + 20 + c.spacing));
    }
}

// Centred in a rectangle 13 pixels lower than the block, the block starts (31 - 44) / 2 = -6 pixels
// above it: the division truncates toward zero, it does not round down.
TEST_F(TextDraw, ABlockTallerThanTheRectangleIsCentredByATruncatedHalf)
{
    auto picture = test::makeFilled(60, 60, clear);
    font.drawText(*picture, GP::Rect{0, 10, 60, 41}, "H\nH", -1, ink, 0, 4);
    const int baseline = 10 + 15 - 6;
    const auto runs = inkedRowRuns(*picture);
    ASSERT_EQ(runs.size(), 1u);  // the second baseline, 19 + 24, lies below the rectangle
    EXPECT_EQ(runs[0], std::make_pair(std::max(10, hTop(baseline)), hTop(baseline) + glyph('H').rows - 1));
}

TEST_F(TextDraw, EachLineIsAlignedOnItsOwn)
{
    const int plusLeft = glyph('+').bitmapLeft;
    struct Case {
        std::uint32_t flags;
        int firstLineX, secondLineX;  // pen positions of "++" (20 wide) and "+" (10 wide) in 100
    };
    for (const Case c : {Case{Font::alignLeft, 0, 0}, Case{Font::alignRight, 80, 90}, Case{0, 40, 45},
                         Case{Font::alignLeft | Font::alignRight, 0, 0}}) {
        SCOPED_TRACE(c.flags);
        auto picture = test::makeFilled(120, 60, clear);
        font.drawText(*picture, GP::Rect{5, 0, 105, 60}, "++\n+", -1, ink, c.flags | Font::alignTop, 0);
        auto top = test::makeFilled(120, 20, clear);
        auto bottom = test::makeFilled(120, 20, clear);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 120; ++x) {
                test::setBufferPixel(*top, x, y, test::bufferPixel(*picture, x, y));
                test::setBufferPixel(*bottom, x, y, test::bufferPixel(*picture, x, y + 20));
            }
        }
        EXPECT_EQ(inked(*top).left, 5 + c.firstLineX + plusLeft);
        EXPECT_EQ(inked(*bottom).left, 5 + c.secondLineX + plusLeft);
    }
}

// Nothing reaches past the rectangle; a line wider than it starts at its left even when centred.
TEST_F(TextDraw, ALineWiderThanTheRectangleStartsAtItsLeftAndStopsAtItsRight)
{
    for (std::uint32_t flags : {0u, static_cast<std::uint32_t>(Font::alignRight)}) {
        auto picture = test::makeFilled(100, 40, 0xFF808080u);
        const GP::Rect r{20, 5, 55, 35};
        font.drawText(*picture, r, "++++++++++", -1, 0xFFFF0000u, flags, 0);
        const Inked in = inked(*picture, 0xFF808080u);
        ASSERT_TRUE(in.left);
        EXPECT_EQ(*in.left, 20 + glyph('+').bitmapLeft);
        EXPECT_LE(*in.right, 54);
        EXPECT_GE(*in.right, 50);  // the fourth '+', begun at 50, is cut by the rectangle
        EXPECT_GE(*in.top, 5);
        EXPECT_LE(*in.bottom, 34);
    }
}

TEST_F(TextDraw, LinesOutsideTheRectangleAreNotDrawnAndTheClipIsRestored)
{
    auto picture = test::makeFilled(60, 200, clear);
    picture->setClipRect(GP::Rect{0, 0, 60, 150});
    // Top-aligned in a rectangle of 30: the second line's baseline (15 + 20) is below its bottom.
    font.drawText(*picture, GP::Rect{0, 0, 60, 30}, "H\nH\nH", -1, ink, Font::alignTop, 0);
    EXPECT_EQ(inkedRowRuns(*picture).size(), 1u);
    EXPECT_TRUE(picture->isClipActive());
    EXPECT_EQ(picture->getClipRect(), (GP::Rect{0, 0, 60, 150}));
    // A baseline on the rectangle's bottom edge is still inside: the line above it is drawn.
    picture->fill(clear);
    font.drawText(*picture, GP::Rect{0, 0, 60, 35}, "H\nH\nH", -1, ink, Font::alignTop, 0);
    const auto edge = inkedRowRuns(*picture);
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[1], std::make_pair(hTop(35), 34));
    // Bottom-aligned: the first lines lie above the rectangle, the last one is drawn.
    picture->fill(clear);
    font.drawText(*picture, GP::Rect{0, 100, 60, 130}, "H\nH\nH\nH\nH\nH\nH", -1, ink, Font::alignBottom, 0);
    const auto runs = inkedRowRuns(*picture);
    ASSERT_GE(runs.size(), 1u);
    EXPECT_GE(runs.front().first, 100);
    EXPECT_LE(runs.back().second, 129);
}

TEST_F(TextDraw, TheLengthAndACodePointZeroEndTheText)
{
    auto a = test::makeFilled(80, 40, clear);
    auto b = test::makeFilled(80, 40, clear);
    auto c = test::makeFilled(80, 40, clear);
    const GP::Rect r{0, 0, 80, 40};
    const std::uint32_t flags = Font::alignLeft | Font::alignTop;
    font.drawText(*a, r, "HH", -1, ink, flags, 0);
    font.drawText(*b, r, "HHHH", 2, ink, flags, 0);
    font.drawText(*c, r, "HH\0\nHH", 6, ink, flags, 0);
    EXPECT_EQ(test::firstDifference(*a, *b), "");
    EXPECT_EQ(test::firstDifference(*a, *c), "");
}

TEST_F(TextDraw, NothingIsDrawnForAnEmptyTextRectangleOrFont)
{
    auto picture = test::makeFilled(40, 40, clear);
    font.drawText(*picture, GP::Rect{0, 0, 40, 40}, "", -1, ink, 0, 0);
    font.drawText(*picture, GP::Rect{0, 0, 40, 40}, "H", 0, ink, 0, 0);
    font.drawText(*picture, GP::Rect{0, 0, 0, 40}, "H", -1, ink, 0, 0);
    font.drawText(*picture, GP::Rect{0, 40, 40, 0}, "H", -1, ink, 0, 0);
    Font none{FontDescription{}};
    none.drawText(*picture, GP::Rect{0, 0, 40, 40}, "H", -1, ink, 0, 0);
    EXPECT_FALSE(inked(*picture).top);
}

// Coverage u = v x alpha / 255 mixes the colour in by u / 256 and adds u to the alpha: a full
// coverage of an opaque colour gives 255/256 of it, never the colour itself.
TEST_F(TextDraw, TheGlyphBlendNeverReachesTheFullColour)
{
    GlyphEntry g;
    g.width = 4;
    g.rows = 1;
    g.pitch = 4;
    g.bitmapTop = 1;
    g.coverage = {255, 128, 1, 0};
    struct Case {
        std::uint32_t colour, pixel;
        std::uint32_t results[4];
    };
    const Case cases[] = {
        {0xFF102030u, 0xFF000000u, {0xFF0F1F2Fu, 0xFF081018u, 0xFF000000u, 0xFF000000u}},
        {0xFFFFFFFFu, 0xFFFFFFFFu, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
        {0xFFFFFFFFu, 0xFF000000u, {0xFFFEFEFEu, 0xFF7F7F7Fu, 0xFF000000u, 0xFF000000u}},
        // Half alpha: u = 128 for full coverage, 64 for half.
        {0x80FF0000u, 0x00000000u, {0x807F0000u, 0x403F0000u, 0x00000000u, 0x00000000u}},
        {0x80FF0000u, 0xC00000FFu, {0xFF7F007Fu, 0xFF3F00BFu, 0xC00000FFu, 0xC00000FFu}},
        {0x00FFFFFFu, 0x11223344u, {0x11223344u, 0x11223344u, 0x11223344u, 0x11223344u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.colour << " over " << c.pixel);
        auto picture = test::makeFilled(4, 1, c.pixel);
        font.drawGlyph(*picture, 0, 1, g, c.colour);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(test::bufferPixel(*picture, x, 0), c.results[x]) << x;
    }
}

TEST_F(TextDraw, AGlyphIsCutToTheClipAndToThePicture)
{
    GlyphEntry g;
    g.width = 3;
    g.rows = 3;
    g.pitch = 3;
    g.bitmapTop = 3;
    g.coverage.assign(9, 255);
    auto picture = test::makeFilled(5, 5, clear);
    font.drawGlyph(*picture, -1, 2, g, ink);  // rows -1..1, columns -1..1
    font.drawGlyph(*picture, 3, 6, g, ink);   // rows 3..5, columns 3..5
    EXPECT_EQ(inked(*picture).top, 0);
    EXPECT_EQ(inked(*picture).bottom, 4);
    picture->fill(clear);
    picture->setClipRect(GP::Rect{1, 1, 2, 2});
    font.drawGlyph(*picture, 0, 3, g, ink);
    const Inked in = inked(*picture);
    EXPECT_EQ(in.top, 1);
    EXPECT_EQ(in.bottom, 1);
    EXPECT_EQ(in.left, 1);
    EXPECT_EQ(in.right, 1);
}

// An underlined font fills the underline under each glyph, its advance wide.
TEST_F(TextDraw, AnUnderlinedFontUnderlinesEachGlyph)
{
    Font underlined(dejaVu12(FontDescription::styleUnderline));
    const int position = underlined.getSizedFace()->getUnderlinePosition();
    const int thickness = underlined.getSizedFace()->getUnderlineThickness();
    ASSERT_GT(thickness, 0);
    auto picture = test::makeFilled(60, 30, clear);
    underlined.drawText(*picture, GP::Rect{0, 0, 60, 30}, "++", -1, ink, Font::alignLeft | Font::alignTop, 0);
    const int row = 15 - position;
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(test::bufferPixel(*picture, x, row) == ink, x < 20) << x;
    // The second '+' starts inside a rectangle 15 wide; its underline stops at the rectangle's edge.
    picture->fill(clear);
    underlined.drawText(*picture, GP::Rect{0, 0, 15, 30}, "++", -1, ink, Font::alignLeft | Font::alignTop, 0);
    for (int x = 0; x < 60; ++x)
        EXPECT_EQ(test::bufferPixel(*picture, x, row) == ink, x < 15) << x;
}

TEST_F(TextDraw, BrokenUtf8IsDrawnAsReplacementCharacters)
{
    auto broken = test::makeFilled(80, 30, clear);
    auto replaced = test::makeFilled(80, 30, clear);
    const GP::Rect r{0, 0, 80, 30};
    ASSERT_NO_THROW(font.drawText(*broken, r, "H\xFFH\xE2\x82", -1, ink, 0, 0));
    font.drawText(*replaced, r, "H\xEF\xBF\xBDH\xEF\xBF\xBD", -1, ink, 0, 0);
    EXPECT_TRUE(inked(*broken).top);
    EXPECT_EQ(test::firstDifference(*broken, *replaced), "");
    // A sequence cut by the byte length is broken too: nothing past the length is read (the
    // buffer ends there).
    const std::vector<char> cut{'H', '\xFF', 'H', '\xF0', '\x9D'};
    auto atLength = test::makeFilled(80, 30, clear);
    font.drawText(*atLength, r, cut.data(), static_cast<std::ptrdiff_t>(cut.size()), ink, 0, 0);
    EXPECT_EQ(test::firstDifference(*atLength, *replaced), "");
}

TEST_F(TextDraw, ACharacterOutsideTheBmpIsOneGlyph)
{
    auto picture = test::makeFilled(40, 30, clear);
    font.drawText(*picture, GP::Rect{0, 0, 40, 30}, "\xF0\x9D\x94\xB8", -1, ink,
                  Font::alignLeft | Font::alignTop, 0);
    const GlyphEntry& g = glyph(0x1D538);
    const Inked in = inked(*picture);
    ASSERT_TRUE(in.left);
    EXPECT_EQ(*in.left, g.bitmapLeft);
    EXPECT_EQ(*in.top, 15 - g.bitmapTop);
    EXPECT_EQ(*in.right - *in.left + 1, g.width);
}

}  // namespace
}  // namespace VT::UIA
