#include "vt/usb/DescriptorParsing.h"

#include <gtest/gtest.h>

#include <vector>

namespace VT::VHL2 {
namespace {

// A string descriptor reply: bLength, type 3, then the units, padded to `room` bytes with `fill`.
std::vector<std::uint8_t> stringReply(std::uint8_t bLength, const std::u16string& units, std::size_t room,
                                      std::uint8_t fill = 0)
{
    std::vector<std::uint8_t> r(room, fill);
    r[0] = bLength;
    r[1] = 3;
    for (std::size_t i = 0; i < units.size() && 3 + 2 * i < room; ++i) {
        r[2 + 2 * i] = static_cast<std::uint8_t>(units[i]);
        r[3 + 2 * i] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    return r;
}

TEST(DescriptorParsing, StringEndsAtBLengthAtTheFirstZeroAndAtTheReply)
{
    const std::u16string abc(200, u'a');
    const struct {
        const char* what;
        std::uint8_t bLength;
        std::u16string units;
        std::size_t count;
        std::string expected;
    } cases[] = {
        {"bLength 10 gives four units", 10, u"ABCDEFGH", 258, "ABCD"},
        {"odd bLength rounds down", 11, u"ABCDEFGH", 258, "ABCD"},
        {"bLength 200 gives 99 units", 200, abc, 258, std::string(99, 'a')},
        {"bLength 255 gives 126 units", 255, abc, 258, std::string(126, 'a')},
        {"a zero unit ends the text first", 10, std::u16string(u"AB\0D", 4), 258, "AB"},
        {"a reply shorter than bLength ends it", 20, u"ABCDEFGHI", 6, "AB"},
        {"4 bytes is one unit", 10, u"ABCD", 4, "A"},
        {"bLength 2 is empty", 2, u"ABCD", 258, ""},
        {"non-ASCII to UTF-8", 6, u"\u00e9\u20ac", 258, "\xC3\xA9\xE2\x82\xAC"},
        {"a lone surrogate is dropped", 8,
         u"A\xD800"
         u"B",
         258, "AB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = stringReply(c.bLength, c.units, 258);
        std::string text = "stale";
        EXPECT_TRUE(parseStringDescriptor(reply.data(), c.count, text));
        EXPECT_EQ(text, c.expected);
    }
}

TEST(DescriptorParsing, ShortStringRepliesFailWithTheEmptyText)
{
    const auto reply = stringReply(10, u"ABCD", 258);
    for (std::size_t count : {0u, 1u, 3u}) {
        std::string text = "stale";
        EXPECT_FALSE(parseStringDescriptor(reply.data(), count, text)) << count;
        EXPECT_EQ(text, "");
    }
    std::string text = "stale";
    EXPECT_FALSE(parseStringDescriptor(nullptr, 10, text));
    EXPECT_EQ(text, "");
}

TEST(DescriptorParsing, TinyBLengthWithNoZeroAnywhereStaysInsideTheReply)
{
    // bLength 0 and 1 claim no text; a reply full of non-zero bytes must not be read beyond.
    for (std::uint8_t bLength : {0, 1}) {
        SCOPED_TRACE(int(bLength));
        const auto reply = stringReply(bLength, u"", stringReplyRoom, 0x41);
        std::string text = "stale";
        EXPECT_TRUE(parseStringDescriptor(reply.data(), reply.size(), text));
        EXPECT_EQ(text, "");
    }
    // Exact-size heap copy so AddressSanitizer sees any read past its end.
    const auto full = stringReply(0xFF, std::u16string(127, u'Z'), 255, 0x5A);
    std::vector<std::uint8_t> exact(full.begin(), full.end());
    std::string text;
    EXPECT_TRUE(parseStringDescriptor(exact.data(), exact.size(), text));
    EXPECT_EQ(text, std::string(126, 'Z'));
}

TEST(DescriptorParsing, HidTextEndsAtItsBufferWhenNoZeroUnitIsThere)
{
    std::vector<char16_t> full(512, u'x');
    EXPECT_EQ(textWithin(full.data(), full.size()), std::string(512, 'x'));
    full[3] = 0;
    EXPECT_EQ(textWithin(full.data(), full.size()), "xxx");
    EXPECT_EQ(textWithin(nullptr, 10), "");
}

TEST(DescriptorParsing, InterfaceBroadcastGivesClassAndNameWithinTheRecord)
{
    // {6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B61} in memory order, then "ab" and no terminating unit.
    std::vector<std::uint8_t> record = {32,   0,    0,    0,    5,    0,    0,    0,    0,    0,    0,
                                        0,    0x40, 0x1F, 0x2B, 0x6E, 0x3D, 0x7C, 0x95, 0x4A, 0xB1, 0xE8,
                                        0x3D, 0x0C, 0x5A, 0x7F, 0x2B, 0x61, 'a',  0,    'b',  0};
    os::usb::Guid g;
    std::u16string name;
    ASSERT_TRUE(parseInterfaceBroadcast(record.data(), record.size(), g, name));
    EXPECT_EQ(g.data1, 0x6E2B1F40u);
    EXPECT_EQ(g.data2, 0x7C3D);
    EXPECT_EQ(g.data3, 0x4A95);
    EXPECT_EQ(g.data4[0], 0xB1);
    EXPECT_EQ(g.data4[7], 0x61);
    EXPECT_EQ(name, u"ab");
    record[30] = 0;  // a 0 unit ends the name early
    ASSERT_TRUE(parseInterfaceBroadcast(record.data(), record.size(), g, name));
    EXPECT_EQ(name, u"a");
    EXPECT_FALSE(parseInterfaceBroadcast(record.data(), 27, g, name));
    EXPECT_TRUE(name.empty());
}

}  // namespace
}  // namespace VT::VHL2
