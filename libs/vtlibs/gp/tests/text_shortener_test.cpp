#include "vt/gp/TextShortener.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>

namespace VT::GP {
namespace {

// A font of 10 pixels per code point, and a counter of its calls.
struct Font {
    int measured = 0;

    static std::size_t sequenceLength(unsigned char lead)
    {
        return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    }
    std::int32_t width(const char* text)
    {
        ++measured;
        std::int32_t w = 0;
        for (std::size_t i = 0; text[i]; i += sequenceLength(static_cast<unsigned char>(text[i])))
            w += 10;
        return w;
    }
    std::size_t fit(const char* text, std::int32_t width)
    {
        std::size_t bytes = 0;
        std::int32_t w = 0;
        while (text[bytes] && w + 10 <= width) {
            w += 10;
            bytes += sequenceLength(static_cast<unsigned char>(text[bytes]));
        }
        return bytes;
    }
    TextShortener::Measure measure()
    {
        return [this](const char* t) { return width(t); };
    }
    TextShortener::Fit fitter()
    {
        return [this](const char* t, std::int32_t w) { return fit(t, w); };
    }
};

const char* const ellipsis = "\xE2\x80\xA6";  // one code point, 10 pixels

struct Case {
    std::int32_t mode;
    const char* ellipsis;
    const char* text;
    std::int32_t width;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "mode " << c.mode << " \"" << c.text << "\" in " << c.width;
}

class Shorten : public ::testing::TestWithParam<Case> {};

TEST_P(Shorten, GivesTheExpectedText)
{
    const Case& c = GetParam();
    TextShortener s;
    s.setMode(c.mode);
    s.setEllipsis(c.ellipsis);
    Font font;
    EXPECT_EQ(s.shorten(c.text, font.measure(), font.fitter(), c.width), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(CutAtAnEnd, Shorten, ::testing::Values(
    Case{1, ellipsis, "Hello World", 60, "Hello\xE2\x80\xA6"},
    Case{1, "", "Hello World", 60, "Hello "},                 // exactly fit(text, W)
    Case{1, ".....", "Hello World", 40, "Hell"},              // ellipsis wider than W: not used
    Case{1, ellipsis, "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", 50, "Gr\xC3\xBC\xC3\x9F\xE2\x80\xA6"},
    Case{1, ellipsis, "Hello", 10, "\xE2\x80\xA6"},          // the ellipsis alone
    Case{2, ellipsis, "Hello World", 60, "\xE2\x80\xA6World"},
    Case{2, "", "Hello World", 35, "rld"},                    // fits, not one code point over
    Case{2, "", "Hello World", -5, ""},
    Case{2, "...", "Hello World", 20, "ld"}));

INSTANTIATE_TEST_SUITE_P(Paths, Shorten, ::testing::Values(
    Case{3, ellipsis, "/home/jane/projects/alpha/report.txt", 150, "/\xE2\x80\xA6/report.txt"},
    Case{3, ellipsis, "/home/jane/projects/alpha/report.txt", 200, "/\xE2\x80\xA6/alpha/report.txt"},
    Case{3, ellipsis, "/home/jane/projects/alpha/report.txt", 250, "/home/\xE2\x80\xA6/alpha/report.txt"},
    Case{3, ellipsis, "/home/jane/projects/alpha/report.txt", 100, "\xE2\x80\xA6" "eport.txt"},  // candidate too wide
    Case{3, ellipsis, "C:\\Users\\jane\\Documents\\report.docx", 200, "C:\\\xE2\x80\xA6\\report.docx"},
    Case{3, ellipsis, "/home/jane/projects/alpha/", 150, "/\xE2\x80\xA6/alpha/"},
    Case{5, ellipsis, "/home/jane/projects/alpha/", 150, "/\xE2\x80\xA6/alpha"},
    Case{5, ellipsis, "/", 5, ""},
    Case{5, ellipsis, "C:\\a\\b\\", 50, "\xE2\x80\xA6\\a\\b"},
    Case{3, ".....", "/home/jane/projects/alpha/report.txt", 40, ".txt"},  // ellipsis wider than W
    // A backslash is a name byte in a Linux path: one component.
    Case{3, ellipsis, "/srv/back\\slash\\name.txt", 160, "\xE2\x80\xA6\\slash\\name.txt"}));

INSTANTIATE_TEST_SUITE_P(Abbreviations, Shorten, ::testing::Values(
    Case{7, ellipsis, "Hello World", 90, "HeloWorld"},
    Case{7, ellipsis, "Hello World", 60, "HlWrld"},
    Case{7, ellipsis, "Hello World", 40, "HlWr"},
    Case{7, ellipsis, "Hello World", 0, ""},
    Case{7, ellipsis, "x", 0, ""},                              // even a text that would fit
    Case{7, ellipsis, "Queue receive", 80, "Qrecve"},           // digraphs searched again after each removal
    Case{7, ellipsis, "caf\xC3\xA9 #1 \xE2\x82\xAC", 50, "caf1"},
    Case{8, ellipsis, "one two three", 110, "OneTwoThree"},
    Case{8, ellipsis, "one two three", 90, "OnTwThr"},
    Case{8, ellipsis, "Version 12345678 release", 100, "Vr12345678"},
    Case{8, ellipsis, "  hello,   w\xC3\xB6rld!  ", 100, "HelloWrld"},
    Case{8, ellipsis, "aaaa bbbb", -3, ""}));

INSTANTIATE_TEST_SUITE_P(Middle, Shorten, ::testing::Values(
    Case{10, ellipsis, "Hello wonderful World", 100, "Hell\xE2\x80\xA6World"},
    Case{10, "......", "Hello wonderful World", 50, "Hello"},   // ellipsis wider than W: mode 1
    Case{10, ellipsis, "Hello wonderful World", 10, "\xE2\x80\xA6"},
    Case{11, ellipsis, "Hello wonderful World", 100, "Hell\xE2\x80\xA6World"},
    Case{11, ellipsis, "ab cd ef gh ij", 80, "ab\xE2\x80\xA6h ij"},   // no space ends the head
    Case{11, ellipsis, "abc de fgh", 70, "ab\xE2\x80\xA6" "fgh"},     // none starts the tail
    Case{11, "...", "abcdefghij", 50, "..hij"},                     // the ellipsis shrinks too
    Case{11, "...", "abcdefghij", 40, ".hij"},
    Case{11, ellipsis, "abcdefghij", -1, ""}));
// clang-format on

TEST(ShortenReplacements, AppliedInByteOrderOneAtATime)
{
    struct R {
        std::vector<std::pair<const char*, const char*>> map;
        const char* text;
        std::int32_t width;
        const char* expected;
    };
    const R cases[] = {
        {{{"Program Files", "PF"}, {"Documents", "Docs"}}, "Program Files and Documents", 200, "PF and Docs"},
        {{{"xx", "y"}}, "xx xx xx", 70, "y xx xx"},       // measured after every replacement
        {{{"a", "aa"}}, "a a", 20, "AA"},                 // the search goes on after the inserted text
        {{{"two", "2"}}, "one two three", 60, "On2Thr"},  // then the words strategy
        // An empty find text replaces nothing and the strategy ends.
        {{{"", "x"}, {"", ""}}, "one two three", 110, "OneTwoThree"},
        {{{"", "x"}, {"three", "3"}}, "one two three", 90, "one two 3"},
    };
    for (const R& c : cases) {
        TextShortener s;
        s.setMode(TextShortener::replacements);
        for (const auto& [find, replace] : c.map)
            s.setReplacement(find, replace);
        Font font;
        EXPECT_EQ(s.shorten(c.text, font.measure(), font.fitter(), c.width), c.expected) << c.text;
    }
}

TEST(ShortenEveryMode, AFittingTextComesBackWhole)
{
    const std::string text = "Fits /in\\ full \xC3\xA9";  // 16 code points, 160 pixels
    for (std::int32_t mode = -1; mode <= 13; ++mode) {
        TextShortener s;
        s.setMode(mode);
        s.setEllipsis(ellipsis);
        Font font;
        EXPECT_EQ(s.shorten(text, font.measure(), font.fitter(), 160), text) << mode;
    }
}

TEST(ShortenEveryMode, OtherModesLeaveEvenWideTextsAlone)
{
    for (std::int32_t mode : {0, 12, 99, -1}) {
        TextShortener s;
        s.setMode(mode);
        Font font;
        EXPECT_EQ(s.shorten("much too wide", font.measure(), font.fitter(), 1), "much too wide");
        EXPECT_EQ(font.measured, 0);
    }
}

TEST(ShortenEveryMode, CuttingModesAlwaysFit)
{
    const char* texts[] = {"Hello wonderful World",
                           "Gr\xC3\xBC\xC3\x9F"
                           "e aus K\xC3\xB6ln und \xE6\x9D\xB1\xE4\xBA\xAC",
                           "  spaced   out  text  ", "/home/jane/projects/alpha/report.txt", "x"};
    for (std::int32_t mode : {1, 2, 3, 5, 7, 8, 10, 11})
        for (const char* ell : {"", ellipsis, "...", "<->"})
            for (const char* text : texts)
                for (std::int32_t width = -10; width <= 240; width += 5) {
                    TextShortener s;
                    s.setMode(mode);
                    s.setEllipsis(ell);
                    Font font;
                    const std::string result = s.shorten(text, font.measure(), font.fitter(), width);
                    EXPECT_LE(font.width(result.c_str()), std::max(width, 0))
                        << "mode " << mode << " \"" << text << "\" ellipsis \"" << ell << "\" in " << width
                        << " gave \"" << result << "\"";
                }
}

TEST(ShortenEveryMode, StartAndEndKeepTheirSides)
{
    const std::string text = "The quick brown fox jumps";
    for (std::int32_t width = 10; width < 250; width += 10) {
        TextShortener s;
        s.setEllipsis(ellipsis);
        Font font;
        s.setMode(TextShortener::end);
        const std::string head = s.shorten(text, font.measure(), font.fitter(), width);
        ASSERT_GE(head.size(), 3u);
        EXPECT_EQ(head.substr(head.size() - 3), ellipsis);
        EXPECT_EQ(text.compare(0, head.size() - 3, head, 0, head.size() - 3), 0) << head;
        EXPECT_EQ(font.width(head.c_str()), width) << "the longest prefix that fits";

        s.setMode(TextShortener::start);
        const std::string tail = s.shorten(text, font.measure(), font.fitter(), width);
        EXPECT_EQ(tail.substr(0, 3), ellipsis);
        EXPECT_TRUE(text.size() >= tail.size() - 3 &&
                    text.compare(text.size() - (tail.size() - 3), std::string::npos, tail, 3) == 0)
            << tail;
        EXPECT_EQ(font.width(tail.c_str()), width);
    }
}

TEST(ShortenEveryMode, AnInaccurateFitStillEndsFitting)
{
    // A fitting function that claims everything fits: the end strategy drops code points until
    // the text and the ellipsis fit.
    TextShortener s;
    s.setMode(TextShortener::end);
    s.setEllipsis(ellipsis);
    Font font;
    TextShortener::Fit everything = [](const char* t, std::int32_t) { return std::strlen(t); };
    EXPECT_EQ(s.shorten("Hello World", font.measure(), everything, 60), "Hello\xE2\x80\xA6");
}

TEST(ShortenEveryMode, WidthsNearTheTopOfTheRangeDoNotOverflow)
{
    // 100 million pixels a byte, capped at the largest width: the width plus the ellipsis width
    // exceeds 32 bits.
    constexpr std::int64_t perByte = 100'000'000;
    TextShortener::Measure measure = [](const char* t) {
        return static_cast<std::int32_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(std::strlen(t)) * perByte, std::numeric_limits<std::int32_t>::max()));
    };
    TextShortener::Fit fit = [](const char* t, std::int32_t w) {
        return std::min(std::strlen(t), static_cast<std::size_t>(std::max(w, 0) / perByte));
    };
    TextShortener s;
    s.setMode(TextShortener::middleByWidth);
    s.setEllipsis(std::string(15, '.'));
    EXPECT_EQ(s.shorten("abcdefghijklmnopqrstu", measure, fit, 2'000'000'000),
              "ab" + std::string(15, '.') + "stu");
}

TEST(ShortenFailures, InvalidTextAndMissingFunctionsThrow)
{
    TextShortener s;
    s.setMode(TextShortener::end);
    s.setEllipsis(ellipsis);
    Font font;
    EXPECT_THROW(s.shorten("abc\xC0\xAF"
                           "defghijk",
                           font.measure(), font.fitter(), 60),
                 std::out_of_range);
    EXPECT_THROW(s.shorten("Hello World", TextShortener::Measure(), font.fitter(), 60),
                 std::bad_function_call);
    EXPECT_THROW(s.shorten("Hello World", font.measure(), TextShortener::Fit(), 60), std::bad_function_call);
    s.setMode(TextShortener::none);
    EXPECT_EQ(s.shorten("Hello World", TextShortener::Measure(), TextShortener::Fit(), 60), "Hello World");
}

TEST(ShortenPointerForm, UsesTheGivenLength)
{
    TextShortener s;
    s.setMode(TextShortener::end);
    Font font;
    const char buffer[] = "Hello World and more";
    EXPECT_EQ(s.shorten(buffer, 11, font.measure(), font.fitter(), 110), "Hello World");
    EXPECT_EQ(s.shorten(buffer, 11, font.measure(), font.fitter(), 50), "Hello");
}

}  // namespace
}  // namespace VT::GP
