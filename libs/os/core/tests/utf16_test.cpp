#include "os/core/Utf16.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

TEST(Utf16, ConvertsEveryPlaneBothWays)
{
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    const std::u16string utf16 = u"a\u00E9\u20AC\U0001F600z";
    EXPECT_EQ(os::utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(os::utf16ToUtf8(utf16), utf8);
}

TEST(Utf16, LeavesOutWhatIsNotText)
{
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"a\x80z", u"az"},                   // lone continuation byte
        {"a\xC3", u"a"},                     // cut sequence at the end
        {"a\xE2\x82z", u"az"},               // cut sequence in the middle
        {"\xC0\xAF", u""},                   // overlong '/'
        {"\xED\xA0\x80x", u"x"},             // encoded surrogate
        {"\xF4\x90\x80\x80y", u"y"},         // beyond U+10FFFF
        {"\xFF\xFEok", u"ok"},               // bytes no sequence begins with
        {std::string("a\0b", 3), u"a\0b"s},  // NUL is text
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::utf8ToUtf16(c.in), c.out);
    EXPECT_EQ(os::utf16ToUtf8(u"a\xD800z\xDC00"), "az");
}

}  // namespace
