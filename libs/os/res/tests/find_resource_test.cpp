#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/core/Thread.h"
#include "os/res/Resource.h"

namespace {

std::vector<std::uint8_t> fileBytes(const std::string& name)
{
    std::ifstream in(std::string(VT_RES_TEST_DATA) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> asVector(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

struct Found {
    os::res::ResourceId name;
    os::res::ResourceId type;
    const char* file;
};

TEST(FindResource, FindsEveryEntryByTypeAndNameWithoutRegardToCase)
{
    const Found cases[] = {
        {"Main Styles.txt", "STYLESHEET", "style sheet.txt"},
        {"main styles.TXT", "stylesheet", "style sheet.txt"},
        {"BYTES.BIN", "Picture", "bytes.bin"},
        {std::uint16_t{300}, "TTFd", "font.bin"},
        {"#300", "ttfd", "font.bin"},
        {std::uint16_t{1}, os::res::typeIcon, "bytes.bin"},
        {std::uint16_t{1}, os::res::typeVersion, "font.bin"},
        {"doc", std::uint16_t{77}, "bytes.bin"},
        {"Doc", "#77", "bytes.bin"},
    };
    for (const Found& c : cases) {
        auto found = os::res::findResource(nullptr, c.name, c.type);
        ASSERT_TRUE(found.has_value()) << c.name.text() << " " << c.name.number() << " / " << c.type.text();
        EXPECT_EQ(asVector(*found), fileBytes(c.file)) << c.file;
    }
}

TEST(FindResource, OwnModuleHandleIsTheSameAsNone)
{
    ASSERT_NE(os::res::ownModule(), nullptr);
    auto viaHandle = os::res::findResource(os::res::ownModule(), "bytes.bin", "PICTURE");
    auto viaNull = os::res::findResource(nullptr, "bytes.bin", "PICTURE");
    ASSERT_TRUE(viaHandle && viaNull);
    EXPECT_EQ(viaHandle->data(), viaNull->data());
}

TEST(FindResource, EmptyFileIsAResourceOfSizeZero)
{
    auto found = os::res::findResource(nullptr, "empty.bin", "PICTURE");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 0u);
}

struct Missing {
    os::res::ResourceId name;
    os::res::ResourceId type;
    std::uint32_t error;
};

TEST(FindResource, MissesSayWhetherTheTypeOrTheNameIsMissing)
{
    const Missing cases[] = {
        {"nothing.png", "PICTURE", os::res::errorNameNotFound},
        {"bytes.bin", "STYLESHEET", os::res::errorNameNotFound},
        {"bytes.bi", "PICTURE", os::res::errorNameNotFound},
        {"bytes.bin2", "PICTURE", os::res::errorNameNotFound},
        {std::uint16_t{301}, "TTFd", os::res::errorNameNotFound},
        {"300", "TTFd", os::res::errorNameNotFound},  // a text, not the number
        {std::uint16_t{77}, "TTFd", os::res::errorNameNotFound},
        {"bytes.bin", "PICTURES", os::res::errorTypeNotFound},
        {std::uint16_t{1}, std::uint16_t{3}, os::res::errorTypeNotFound},
        {"#0", "TTFd", os::res::errorNameNotFound},
    };
    for (const Missing& c : cases) {
        os::setLastError(0);
        EXPECT_FALSE(os::res::findResource(nullptr, c.name, c.type).has_value()) << c.name.text();
        EXPECT_EQ(os::lastError(), c.error) << c.name.text() << " " << c.name.number();
    }
}

TEST(FindResource, AnotherModuleShowsNoResources)
{
    static const char elsewhere = 0;
    os::setLastError(0);
    EXPECT_FALSE(os::res::findResource(&elsewhere, "bytes.bin", "PICTURE").has_value());
    EXPECT_EQ(os::lastError(), os::res::errorDataNotFound);
}

TEST(ResourceId, HashAndDigitsNameANumberOnlyWithinRange)
{
    struct Case {
        const char* text;
        bool isNumber;
        std::uint16_t number;
    } cases[] = {
        {"#1", true, 1},       {"#65535", true, 65535}, {"#0", false, 0}, {"#65536", false, 0},
        {"#", false, 0},       {"#12a", false, 0},      {"12", false, 0}, {"#0000300", false, 0},
        {"#00300", true, 300}, {"", false, 0},
    };
    for (const Case& c : cases) {
        os::res::ResourceId id(c.text);
        EXPECT_EQ(id.isNumber(), c.isNumber) << c.text;
        EXPECT_EQ(id.number(), c.number) << c.text;
        EXPECT_EQ(id.text(), c.isNumber ? "" : c.text) << c.text;
    }
}

}  // namespace
