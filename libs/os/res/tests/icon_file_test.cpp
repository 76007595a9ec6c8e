// Icon files as the build embeds them: the directory and every bitmap layout, and hostile files.
#include <gtest/gtest.h>

#include <cstring>

#include "os/res/IconFile.h"

using os::res::IconFileImage;
using os::res::readIconFile;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A bitmap entry: header, palette, XOR rows (given top-down, stored bottom-up) and AND rows.
struct Dib {
    std::int32_t width = 2, height = 2;
    std::uint16_t bits = 32;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> palette{};
    std::vector<Bytes> rows{};     // top-down, each already padded
    std::vector<Bytes> mask{};     // top-down, each already padded; none: left out
    std::int32_t heightField = 0;  // 0: twice the height
    Bytes bytes() const
    {
        Bytes b;
        put32(b, 40);
        put32(b, static_cast<std::uint32_t>(width));
        put32(b, static_cast<std::uint32_t>(heightField ? heightField : height * 2));
        put16(b, 1);
        put16(b, bits);
        put32(b, compression);
        for (int i = 0; i < 5; ++i) {
            put32(b, i == 3 ? static_cast<std::uint32_t>(palette.size()) : 0);
        }
        for (std::uint32_t c : palette) {
            put32(b, c);
        }
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
            b.insert(b.end(), r->begin(), r->end());
        }
        for (auto r = mask.rbegin(); r != mask.rend(); ++r) {
            b.insert(b.end(), r->begin(), r->end());
        }
        return b;
    }
};

// An icon file of the entries, each given as its bytes, with directory sizes (0 stands for 256).
Bytes iconFile(const std::vector<Bytes>& entries, std::uint8_t w = 2, std::uint8_t h = 2)
{
    Bytes b;
    put16(b, 0);
    put16(b, 1);
    put16(b, static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const Bytes& e : entries) {
        b.push_back(w);
        b.push_back(h);
        b.push_back(0);
        b.push_back(0);
        put16(b, 1);
        put16(b, 32);
        put32(b, static_cast<std::uint32_t>(e.size()));
        put32(b, offset);
        offset += static_cast<std::uint32_t>(e.size());
    }
    for (const Bytes& e : entries) {
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

Bytes row32(std::initializer_list<std::uint32_t> pixels)
{
    Bytes b;
    for (std::uint32_t p : pixels) {
        put32(b, p);
    }
    return b;
}

// Mask rows of a 2-pixel-wide image: bit 7 is the first pixel.
const std::vector<Bytes> maskRightTopTransparent{{0x40, 0, 0, 0}, {0, 0, 0, 0}};

TEST(IconFile, DecodesEveryBitmapLayoutTopDownWithItsTransparency)
{
    struct Case {
        const char* name;
        Dib dib;
        std::vector<std::uint32_t> expected;  // top-down
    };
    const std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
    const std::vector<Case> cases{
        {"32 bits with alpha: the mask is ignored",
         Dib{.rows = {row32({0x80FF0000, 0x00000000}), row32({0xFF00FF00, 0x400000FF})},
             .mask = {{0xC0, 0, 0, 0}, {0xC0, 0, 0, 0}}},
         {0x80FF0000, 0x00000000, 0xFF00FF00, 0x400000FF}},
        {"32 bits without alpha and without a mask: opaque",
         Dib{.rows = {row32({0xFF0000, 0x00FF00}), row32({0x0000FF, 0xFFFFFF})}},
         {red, green, blue, white}},
        {"32 bits without alpha: the mask",
         Dib{.rows = {row32({0xFF0000, 0x00FF00}), row32({0x0000FF, 0xFFFFFF})},
             .mask = maskRightTopTransparent},
         {red, 0, blue, white}},
        {"24 bits",
         Dib{.bits = 24,
             .rows = {{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0}, {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0, 0}},
             .mask = maskRightTopTransparent},
         {red, 0, blue, white}},
        {"8 bits through the palette",
         Dib{.bits = 8,
             .palette = {0xFF0000, 0x00FF00, 0x0000FF},
             .rows = {{0, 1, 0, 0}, {2, 0, 0, 0}},
             .mask = maskRightTopTransparent},
         {red, 0, blue, red}},
        {"4 bits, high nibble first",
         Dib{.bits = 4,
             .palette = {0xFF0000, 0x00FF00},
             .rows = {{0x01, 0, 0, 0}, {0x10, 0, 0, 0}},
             .mask = {{0, 0, 0, 0}, {0, 0, 0, 0}}},
         {red, green, green, red}},
        {"1 bit",
         Dib{.bits = 1,
             .palette = {0x000000, 0xFFFFFF},
             .rows = {{0x40, 0, 0, 0}, {0x80, 0, 0, 0}},
             .mask = {{0, 0, 0, 0}, {0, 0, 0, 0}}},
         {0xFF000000, white, white, 0xFF000000}},
    };
    for (const Case& c : cases) {
        const Bytes file = iconFile({c.dib.bytes()});
        const auto images = readIconFile(file);
        ASSERT_EQ(images.size(), 1u) << c.name;
        EXPECT_EQ(images[0].width, 2) << c.name;
        EXPECT_EQ(images[0].height, 2) << c.name;
        EXPECT_TRUE(images[0].png.empty()) << c.name;
        EXPECT_EQ(images[0].pixels, c.expected) << c.name;
    }
}

TEST(IconFile, APngEntryIsHandedOnWithItsDirectorySize)
{
    Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    const Dib small{.rows = {row32({0xFF0000, 0xFF0000}), row32({0xFF0000, 0xFF0000})}};
    const Bytes file = iconFile({small.bytes(), png}, 0, 0);
    const auto images = readIconFile(file);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].width, 256);
    EXPECT_EQ(images[1].height, 256);
    EXPECT_TRUE(images[1].pixels.empty());
    ASSERT_EQ(images[1].png.size(), png.size());
    EXPECT_EQ(images[1].png.data(), file.data() + file.size() - png.size());
}

TEST(IconFile, HostileFilesAndEntriesAreLeftOutWithoutReadingOutside)
{
    const Dib good{.rows = {row32({0xFF0000, 0xFF0000}), row32({0xFF0000, 0xFF0000})}};
    EXPECT_TRUE(readIconFile({}).empty());
    EXPECT_TRUE(readIconFile(Bytes{0, 0, 2, 0, 1, 0}).empty()) << "a cursor file";
    EXPECT_TRUE(readIconFile(Bytes{0, 0, 1, 0, 5, 0}).empty()) << "a directory longer than the file";

    Dib oddHeight = good;
    oddHeight.heightField = 3;
    Dib wide = good;
    wide.width = os::res::maxIconSide + 1;
    Dib sixteenBits = good;
    sixteenBits.bits = 16;
    Dib compressed = good;
    compressed.compression = 1;
    Dib badIndex{.bits = 8,
                 .palette = {0xFF0000},
                 .rows = {{0, 1, 0, 0}, {0, 0, 0, 0}},
                 .mask = {{0, 0, 0, 0}, {0, 0, 0, 0}}};
    Dib noMask{.bits = 24, .rows = {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}};
    Bytes cut = good.bytes();
    cut.resize(cut.size() - 3);
    for (const Bytes& entry : {oddHeight.bytes(), wide.bytes(), sixteenBits.bytes(), compressed.bytes(),
                               badIndex.bytes(), noMask.bytes(), cut}) {
        // Each bad entry beside a good one: only the good one comes back.
        Bytes file = iconFile({entry, good.bytes()});
        file.resize(file.size());  // no slack after the last entry
        const auto images = readIconFile(file);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].pixels.front(), 0xFFFF0000u);
    }
    // An entry whose offset or size points past the end.
    Bytes file = iconFile({good.bytes()});
    Bytes beyond = file;
    beyond[6 + 12] = 0xF0;
    EXPECT_TRUE(readIconFile(beyond).empty());
    Bytes tooLong = file;
    tooLong[6 + 8] = 0xFF;
    tooLong[6 + 9] = 0xFF;
    EXPECT_TRUE(readIconFile(tooLong).empty());
}

}  // namespace
