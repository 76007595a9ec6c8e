#include "vt/gp/Utf.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace VT::GP;

namespace {

struct Utf16Case {
    const char* name;
    std::u16string in;
    std::string out;
};

TEST(Utf16ToUtf8, DropsOnlyTheBadUnit)
{
    const Utf16Case cases[] = {
        {"lone high surrogate keeps the next character",
         u"A\xD800"
         u"BC",
         "ABC"},
        {"lone low surrogate",
         u"A\xDC00"
         u"B",
         "AB"},
        {"high surrogate at the end", u"AB\xD800", "AB"},
        {"high surrogate before a pair", u"\xD800\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"pair in the wrong order",
         u"\xDE00\xD83D"
         u"x",
         "x"},
        {"two lone highs",
         u"\xD800\xD801"
         u"z",
         "z"},
        {"valid pair",
         u"a\xD83D\xDE00"
         u"b",
         "a\xF0\x9F\x98\x80"
         "b"},
        {"two- and three-byte forms", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"empty", u"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(c.in), c.out) << c.name;
        EXPECT_EQ(toUtf8(c.in.data(), c.in.size()), c.out) << c.name;
    }
}

TEST(Utf16ToUtf8, TerminatedCountedAndNullForms)
{
    const char16_t text[] = u"ab\0cd";
    EXPECT_EQ(toUtf8(text), "ab");
    EXPECT_EQ(toUtf8(text, 5), std::string("ab\0cd", 5));
    EXPECT_EQ(toUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(toUtf8(nullptr, 3), "");
}

struct Utf8Case {
    const char* name;
    std::string in;
    std::u16string utf16;
    std::string valid;
};

TEST(Utf8Conversions, DropInvalidSequencesAndKeepWhatFollows)
{
    const Utf8Case cases[] = {
        {"lead byte before an ASCII byte",
         "A\xC3"
         "BC",
         u"ABC", "ABC"},
        {"encoded surrogate",
         "A\xED\xA0\x80"
         "BC",
         u"ABC", "ABC"},
        {"overlong slash",
         "\xC0\xAF"
         "x",
         u"x", "x"},
        {"truncated three-byte form",
         "\xE2\x82"
         "A",
         u"A", "A"},
        {"truncated at the end", "ok\xE2\x82", u"ok", "ok"},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80"
         "y",
         u"y", "y"},
        {"stray continuation bytes",
         "\x80\xBF"
         "q",
         u"q", "q"},
        {"bytes never used",
         "\xFE\xFF"
         "r",
         u"r", "r"},
        {"four-byte form becomes a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"valid mixed text", "caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"embedded zero byte is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3),
         std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf16(c.in), c.utf16) << c.name;
        EXPECT_EQ(toValidUtf8(c.in), c.valid) << c.name;
        EXPECT_EQ(toUtf8(toUtf16(c.in)), c.valid) << c.name;
    }
}

TEST(Utf8Conversions, OutParameterFormReplacesItsContent)
{
    std::u16string out = u"previous";
    toUtf16("n\xC3\xA9w", out);
    EXPECT_EQ(out, u"n\u00E9w");
}

TEST(AsciiOrEmpty, CopiesOnlyPureAscii)
{
    EXPECT_EQ(asciiOrEmpty("abc"), "abc");
    EXPECT_EQ(asciiOrEmpty("\xC3"
                           "abc"),
              "");
    EXPECT_EQ(asciiOrEmpty("ab\xC3"), "");
    EXPECT_EQ(asciiOrEmpty(std::string("ab\0c", 4)), "");
    EXPECT_EQ(asciiOrEmpty(""), "");
    EXPECT_EQ(asciiOrEmpty("\x01\x7F"), "\x01\x7F");
}

TEST(ToUpperCodePoint, SimpleMappingWithinTheBasicPlane)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {'a', 'A'},       {'Z', 'Z'},         {'1', '1'},      {0xE9, 0xC9}, {0xFF, 0x178},
        {0x131, 'I'},     {0x3C3, 0x3A3},     {0x250, 0x2C6F}, {0xDF, 0xDF},  // no one-to-one form
        {0xD800, 0xD800}, {0x10428, 0x10428},  // above the basic plane: unchanged
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(toUpperCodePoint(in), out) << std::hex << in;
}

struct CompareCase {
    const char* a;
    const char* b;
    bool caseSensitive;
    int result;
};

TEST(CompareUtf8, OrdersByCodePoint)
{
    const CompareCase cases[] = {
        {"png", "PNG", false, 0},
        {"png", "PNG", true, 1},
        {"pn", "png", false, -1},
        {"png", "pn", false, 1},
        {"", "", true, 0},
        {"a", "", true, 1},
        {"", "a", true, -1},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false, 0},  // été / ÉTÉ
        {"\xC3\xA9", "f", true, 1},                            // U+00E9 sorts after 'f'
        {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", true, -1},
        {"abc", "abd", false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compareUtf8(c.a, c.b, c.caseSensitive), c.result) << c.a << " / " << c.b;
}

TEST(Utf8Walkers, InvalidInputThrows)
{
    const char* bad[] = {"\xC0\xAF",
                         "a\x80",
                         "\xED\xA0\x80",
                         "\xF4\x90\x80\x80",
                         "\xE2\x82",
                         "\xC3"
                         "A"};
    for (const char* b : bad) {
        try {
            compareUtf8(b, "a", true);
            ADD_FAILURE() << "no throw for compare";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(),
                         "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
        }
        EXPECT_THROW(compareUtf8("a", b, true), std::out_of_range);
        EXPECT_THROW(matchUtf8Prefix(b, "ab", 0, true), std::out_of_range);
        EXPECT_THROW(matchUtf8Prefix("ab", b, 0, true), std::out_of_range);
        std::string s = b;
        EXPECT_THROW(transformUtf8(s, 0, s.size(), toUpperCodePoint), std::out_of_range);
    }
}

struct PrefixCase {
    const char* name;
    std::string text;
    std::string prefix;
    std::size_t start;
    bool caseSensitive;
    std::size_t matched;
};

TEST(MatchUtf8Prefix, CountsMatchedTextBytes)
{
    const PrefixCase cases[] = {
        {"text equal to the prefix", "Updater", "Updater", 0, true, 7},
        {"title beginning with the name", "Updater - 2", "Updater", 0, true, 7},
        {"empty text", "", "Updater", 0, true, 0},
        {"prefix longer than the text", "Upd", "Updater", 0, true, 3},
        {"case differs, sensitive", "updater", "Updater", 0, true, 0},
        {"case differs, folded", "updater", "UPDATER", 0, false, 7},
        {"mismatch in the middle", "Upgrade", "Update", 0, true, 2},
        {"from an offset", "xxUpdater", "Up", 2, true, 2},
        {"offset at the end", "abc", "a", 3, true, 0},
        {"multi-byte, folded",
         "\xC3\xA9"
         "cole",
         "\xC3\x89"
         "C",
         0, false, 3},
        {"empty prefix", "abc", "", 0, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchUtf8Prefix(c.text, c.prefix, c.start, c.caseSensitive), c.matched) << c.name;
}

TEST(TransformUtf8, AsciiUpperCaseWorksInPlace)
{
    std::string s = "a long enough ascii text to live on the heap";
    const char* before = s.data();
    std::size_t capacity = s.capacity();
    transformUtf8(s, 0, s.size(), toUpperCodePoint);
    EXPECT_EQ(s, "A LONG ENOUGH ASCII TEXT TO LIVE ON THE HEAP");
    EXPECT_EQ(s.data(), before);
    EXPECT_EQ(s.capacity(), capacity);
}

TEST(TransformUtf8, OnlyTheRangeChanges)
{
    std::string s = "hello world";
    transformUtf8(s, 6, 100, toUpperCodePoint);
    EXPECT_EQ(s, "hello WORLD");
    s = "hello world";
    transformUtf8(s, 2, 2, toUpperCodePoint);
    EXPECT_EQ(s, "heLLo world");
    transformUtf8(s, 50, 2, toUpperCodePoint);  // start past the end: nothing
    EXPECT_EQ(s, "heLLo world");
}

TEST(TransformUtf8, ChangedLengthRebuildsAndKeepsTheTail)
{
    // x, dotless i (2 bytes -> 1), y: the rest of the range is still mapped, the tail is kept as is.
    std::string s = "x\xC4\xB1y-tail";
    transformUtf8(s, 0, 4, toUpperCodePoint);
    EXPECT_EQ(s, "XIY-tail");

    // turned a (2 bytes -> 3) after an in-place part.
    s = "ab\xC9\x90"
        "cd";
    transformUtf8(s, 0, 5, toUpperCodePoint);
    EXPECT_EQ(s, "AB\xE2\xB1\xAF"
                 "Cd");
}

TEST(TransformUtf8, InvalidBytesPastTheRangeAreNotRead)
{
    std::string s = "ab\xC0\xAF";
    transformUtf8(s, 0, 2, toUpperCodePoint);
    EXPECT_EQ(s, "AB\xC0\xAF");
    // A sequence cut by the end of the range is invalid.
    s = "a\xC3\xA9";
    EXPECT_THROW(transformUtf8(s, 0, 2, toUpperCodePoint), std::out_of_range);
}

TEST(TransformUtf8, UnencodableValueThrows)
{
    std::string s = "ab";
    int calls = 0;
    try {
        transformUtf8(s, 0, 2, [&](std::uint32_t) {
            ++calls;
            return 0x110000u;
        });
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(
            e.what(),
            "Invalid UTF-32 code point U+0x110000 encountered while trying to encode UTF-16 sequence");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s, "ab");
}

}  // namespace
