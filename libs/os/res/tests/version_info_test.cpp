#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/res/VersionInfo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void align(Bytes& b)
{
    while (b.size() % 4 != 0) {
        b.push_back(0);
    }
}
Bytes utf16(const std::u16string& s, bool terminated = true)
{
    Bytes b;
    for (char16_t c : s) {
        put16(b, c);
    }
    if (terminated) {
        put16(b, 0);
    }
    return b;
}

// One node of the layout, as the build's resource compiler writes it; `valueLength` overrides the
// natural one (in units for text, bytes for binary).
Bytes node(const std::u16string& key, const Bytes& value, std::uint16_t type,
           const std::vector<Bytes>& children = {}, std::optional<std::uint16_t> valueLength = std::nullopt)
{
    Bytes b;
    put16(b, 0);
    put16(b, valueLength.value_or(static_cast<std::uint16_t>(type == 1 ? value.size() / 2 : value.size())));
    put16(b, type);
    const Bytes k = utf16(key);
    b.insert(b.end(), k.begin(), k.end());
    align(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& c : children) {
        align(b);
        b.insert(b.end(), c.begin(), c.end());
    }
    b[0] = static_cast<std::uint8_t>(b.size());
    b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    return b;
}

Bytes block(const std::u16string& table, const std::vector<Bytes>& strings)
{
    const Bytes fixed(52, 0xAB);
    return node(u"VS_VERSION_INFO", fixed, 0,
                {node(u"StringFileInfo", {}, 1, {node(table, {}, 1, strings)}),
                 node(u"VarFileInfo", {}, 1, {node(u"Translation", {0, 0, 0xB0, 0x04}, 0)})});
}

const char* const fileVersionPath = "\\StringFileInfo\\000004b0\\FileVersion";

std::optional<std::string> query(const Bytes& b, const char* path = fileVersionPath)
{
    return os::res::queryVersionText(std::span<const std::uint8_t>(b.data(), b.size()), path);
}

TEST(VersionInfo, FindsTextValuesByPathAsUtf8)
{
    const Bytes b =
        block(u"000004b0", {node(u"CompanyName", utf16(u"Example"), 1),
                            node(u"FileVersion", utf16(u"2.3.0 (R17) \u00e9\U0001F600"), 1),
                            node(u"Comments", utf16(u"a\xD800z"), 1), node(u"Empty", utf16(u""), 1)});
    EXPECT_EQ(query(b), "2.3.0 (R17) \xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(query(b, "\\stringfileinfo\\000004B0\\fileversion"), query(b));
    EXPECT_EQ(query(b, "StringFileInfo\\000004b0\\CompanyName"), "Example");
    EXPECT_EQ(query(b, "\\StringFileInfo\\000004b0\\Comments"), "a\xEF\xBF\xBDz");  // a lone surrogate
    EXPECT_EQ(query(b, "\\StringFileInfo\\000004b0\\Empty"), "");  // only its terminating zero
}

TEST(VersionInfo, AnswersNothingWhereNoTextValueIs)
{
    const Bytes other = block(u"040904b0", {node(u"FileVersion", utf16(u"1.0"), 1)});
    const Bytes zeroLength = block(u"000004b0", {node(u"FileVersion", utf16(u"1.0"), 1, {}, 0)});
    const Bytes ok = block(u"000004b0", {node(u"FileVersion", utf16(u"1.0"), 1)});
    struct Case {
        const Bytes* b;
        const char* path;
    };
    for (const Case& c : {Case{&other, fileVersionPath}, Case{&zeroLength, fileVersionPath},
                          Case{&ok, "\\StringFileInfo"}, Case{&ok, "\\VarFileInfo\\Translation"},
                          Case{&ok, "\\StringFileInfo\\000004b0\\FileVer"}, Case{&ok, "\\"}}) {
        EXPECT_EQ(query(*c.b, c.path), std::nullopt) << c.path;
    }
    EXPECT_EQ(query(ok), "1.0");
}

TEST(VersionInfo, HostileBlocksAreReadOnlyWithinTheirBytes)
{
    const Bytes good = block(u"000004b0", {node(u"FileVersion", utf16(u"9.9"), 1)});
    ASSERT_EQ(query(good), "9.9");
    // Every cut: the root then claims more than there is.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(query(cut), std::nullopt) << n;
    }
    Bytes rootTooLong = good;
    rootTooLong[0] = 0xFF;
    rootTooLong[1] = 0xFF;
    EXPECT_EQ(query(rootTooLong), std::nullopt);

    // A child that claims more than its parent holds, and a value longer than its node.
    const Bytes child = node(u"Key", utf16(u"x"), 1);
    Bytes parent = node(u"VS_VERSION_INFO", {}, 0, {child});
    ASSERT_EQ(query(parent, "\\Key"), "x");
    parent[parent.size() - child.size()] += 8;
    EXPECT_EQ(query(parent, "\\Key"), std::nullopt);

    const Bytes valuePastNode = block(u"000004b0", {node(u"FileVersion", utf16(u"9.9"), 1, {}, 500)});
    EXPECT_EQ(query(valuePastNode), std::nullopt);
}

}  // namespace
