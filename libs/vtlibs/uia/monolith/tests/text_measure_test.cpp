#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt/gp/TextShortener.h"
#include "vt/uia/Font.h"

namespace VT::UIA {
namespace {

// DejaVu Sans (TTFd 1) at 12 pixels, unhinted: '+' advances 10 pixels, '0' 8, '%' 11, 'i' 3 and
// U+FFFD 12 (788 / 64).
class TextMeasure : public ::testing::Test {
protected:
    static FontDescription dejaVu(std::int32_t size)
    {
        FontDescription d;
        d.resourceId = 1;
        d.size = size;
        return d;
    }
    Font font{dejaVu(12)};
};

TEST_F(TextMeasure, AdvancesAreWholePixelsWithHalvesToEven)
{
    EXPECT_EQ(font.getCharAdvance('+'), 10);  // 644 / 64 = 10.06
    EXPECT_EQ(font.getCharAdvance('0'), 8);   // 7.64
    EXPECT_EQ(font.getCharAdvance('i'), 3);   // 3.33
    Font thirteen(dejaVu(13));
    Font fifteen(dejaVu(15));
    EXPECT_EQ(thirteen.getCharAdvance('*'), 6);  // 6.5
    EXPECT_EQ(fifteen.getCharAdvance('*'), 8);   // 7.5
}

TEST_F(TextMeasure, TextWidthSumsTheFirstLineUpToTheLength)
{
    struct Case {
        std::string text;
        std::ptrdiff_t length;
        std::int32_t width;
    };
    const Case cases[] = {
        {"+0%", -1, 29},
        {"+0%", 2, 18},
        {"+0%", 0, 0},
        {"", -1, 0},
        {"++\n+++", -1, 20},
        {std::string("+\0++", 4), 4, 10},  // a code point 0 ends the line like '\n'
        {"\xF0\x9D\x94\xB8", -1, 9},       // U+1D538 outside the BMP: one glyph of 569 / 64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.getTextWidth(c.text.data(), c.length), c.width);
    }
}

TEST_F(TextMeasure, MaxLineWidthIsTheWidestLine)
{
    EXPECT_EQ(font.getMaxLineWidth("+\n+++\n++"), 30);
    EXPECT_EQ(font.getMaxLineWidth("\n\n"), 0);
    EXPECT_EQ(font.getMaxLineWidth(""), 0);
    EXPECT_EQ(font.getMaxLineWidth("++++\n"), 40);
}

TEST_F(TextMeasure, AlignmentOffsetPlacesTheFirstLine)
{
    struct Case {
        const char* text;
        std::uint32_t flags;
        std::int32_t width;
        std::int32_t offset;
    };
    const Case cases[] = {
        {"+++", Font::alignRight, 100, 70},
        {"+++", 0, 100, 35},
        {"++%", 0, 100, 35},  // 31 wide: (69 + 1) / 2
        {"+++", Font::alignLeft | Font::alignRight, 100, 0},
        {"+++\n+", Font::alignRight, 100, 70},  // only the first line counts
        {"+++", Font::alignRight, 30, 0},       // it fills the width
        {"++++++++++", 0, 25, 0},               // wider than the width
        {"", Font::alignRight, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font.getAlignmentOffset(c.text, c.flags, c.width), c.offset);
    }
}

TEST_F(TextMeasure, FittingLengthTreatsTheStraddlingCodePointByMode)
{
    // "0+": the 10-pixel '+' spans 8..18.
    struct Case {
        const char* text;
        std::int32_t width;
        std::int32_t mode;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"0+", 14, Font::fitNearest, 2},  // 4 pixels past the width: more than half fits
        {"0+", 13, Font::fitNearest, 1},  // 5 past: half
        {"0+", 9, Font::fitCeiling, 2},
        {"0+", 17, Font::fitFloor, 1},
        {"0+", 17, 7, 1},  // any other mode floors
        {"0+", 18, Font::fitFloor, 2},
        {"0+", 0, Font::fitCeiling, 0},
        {"0+", -3, Font::fitCeiling, 0},
        {"0+\n++", 100, Font::fitFloor, 2},
        {"0\xF0\x9D\x94\xB8+", 17, Font::fitFloor, 5},  // the 4 bytes of U+1D538 at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " in " << c.width << " mode " << c.mode);
        EXPECT_EQ(font.getFittingLength(c.text, c.width, c.mode), c.bytes);
    }
}

// Label texts come from device strings and skin files: a broken sequence is read as U+FFFD, one
// for the sequence, never thrown.
TEST_F(TextMeasure, InvalidUtf8MeasuresAsReplacementCharacters)
{
    const std::int32_t replacement = font.getCharAdvance(0xFFFD);
    ASSERT_EQ(replacement, 12);
    struct Case {
        const char* text;
        int replacements;
        std::int32_t rest;
    };
    const Case cases[] = {
        {"+\xFF+", 1, 20},           // a byte that starts nothing
        {"+\x80\x80", 2, 10},        // stray continuation bytes, one each
        {"+\xE2\x82", 1, 10},        // a sequence cut by the end
        {"\xE2\x82+", 1, 10},        // cut by a byte that continues nothing
        {"\xC0\xAF+", 1, 10},        // overlong '/'
        {"\xED\xA0\x80+", 1, 10},    // a surrogate
        {"\xF4\x90\x80\x80", 1, 0},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(font.getTextWidth(c.text), c.replacements * replacement + c.rest);
        EXPECT_NO_THROW(font.getAlignmentOffset(c.text, 0, 100));
    }
    // Cut by the byte length, a sequence is broken as well, and nothing past the length is read
    // (the buffer ends there).
    const std::vector<char> cut{'+', '\xF0', '\x9D'};
    EXPECT_EQ(font.getTextWidth(cut.data(), static_cast<std::ptrdiff_t>(cut.size())), 10 + replacement);
    EXPECT_EQ(font.getFittingLength("+\xE2\x82", 100, Font::fitFloor), 3u);
    EXPECT_EQ(font.getFittingLength("+\xE2\x82+", 22, Font::fitFloor), 3u);
}

struct ElideCase {
    std::int32_t mode;
    const char* ellipsis;
    const char* text;
    std::int32_t width;
};

class Elide : public TextMeasure, public ::testing::WithParamInterface<ElideCase> {};

// Every cutting strategy brings a text that is too wide within the width, measured by this font.
TEST_P(Elide, CutsATooWideTextToTheWidth)
{
    const ElideCase& c = GetParam();
    GP::TextShortener shortener;
    shortener.setMode(c.mode);
    shortener.setEllipsis(c.ellipsis);
    const std::string text = c.text;
    ASSERT_GT(font.getTextWidth(text.c_str()), c.width);
    const std::string result = font.elideText(shortener, text, c.width);
    EXPECT_NE(result, text);
    EXPECT_LE(font.getTextWidth(result.c_str()), c.width) << result;
}

const char* const longText = "Please stand by while your device is being updated";
const char* const longPath = "C:\\Users\\owner\\Documents\\firmware images\\archive\\image.bin";

INSTANTIATE_TEST_SUITE_P(
    Modes, Elide,
    ::testing::Values(ElideCase{GP::TextShortener::end, "...", longText, 120},
                      ElideCase{GP::TextShortener::start, "...", longText, 120},
                      ElideCase{GP::TextShortener::path, "...", longPath, 150},
                      ElideCase{GP::TextShortener::pathKnownFolders, "...", longPath, 150},
                      ElideCase{GP::TextShortener::pathTrailing, "...", longPath, 150},
                      ElideCase{GP::TextShortener::pathBoth, "...", longPath, 150},
                      ElideCase{GP::TextShortener::letters, "", longText, 120},
                      ElideCase{GP::TextShortener::words, "", longText, 120},
                      ElideCase{GP::TextShortener::replacements, "", longText, 120},
                      ElideCase{GP::TextShortener::middleByWidth, "\xE2\x80\xA6", longText, 120},
                      ElideCase{GP::TextShortener::middleByCount, "\xE2\x80\xA6", longText, 120}));

TEST_F(TextMeasure, ElideKeepsATextThatFitsOrModeNone)
{
    GP::TextShortener shortener;
    EXPECT_EQ(font.elideText(shortener, longText, 10), longText);
    shortener.setMode(GP::TextShortener::end);
    shortener.setEllipsis("...");
    EXPECT_EQ(font.elideText(shortener, "+++", 30), "+++");
    // 12 + 3 x 4 = 24 pixels: "+" and the ellipsis.
    EXPECT_EQ(font.elideText(shortener, "++++", 25), "+...");
}

TEST_F(TextMeasure, ElideShortensBrokenTextInsteadOfThrowing)
{
    GP::TextShortener shortener;
    shortener.setMode(GP::TextShortener::end);
    std::string result;
    ASSERT_NO_THROW(result = font.elideText(shortener, "++\xFF+++", 40));
    EXPECT_EQ(result, "++\xEF\xBF\xBD");
    shortener.setMode(GP::TextShortener::none);
    EXPECT_EQ(font.elideText(shortener, "a\xC0\xAF", 1), "a\xEF\xBF\xBD");
}

TEST(TextMeasureWithoutFace, MeasuresNothing)
{
    Font font{FontDescription{}};
    EXPECT_EQ(font.getCharAdvance('A'), 0);
    EXPECT_EQ(font.getTextWidth("abc"), 0);
    EXPECT_EQ(font.getFittingLength("abc", 100, Font::fitFloor), 3u);
    EXPECT_EQ(font.getAlignmentOffset("abc", Font::alignRight, 50), 50);
}

}  // namespace
}  // namespace VT::UIA
