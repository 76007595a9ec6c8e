#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "support/Encoders.h"
#include "support/MemoryStream.h"
#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {
namespace {

constexpr int W = 5;
constexpr int H = 3;

std::uint32_t bgra(int r, int g, int b, int a)
{
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// A sample value that differs in every position and channel.
int sample(int x, int y, int channel) { return (x * 47 + y * 91 + channel * 53 + 11) & 0xFF; }

struct Format {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    bool hasAlpha;  // the file has pixels below opaque
    // The file's samples of pixel (x, y), appended.
    std::function<void(std::vector<std::uint8_t>&, int x, int y)> store;
    std::function<std::uint32_t(int x, int y)> expected;
};

void put16(std::vector<std::uint8_t>& out, int value8, int low)
{
    out.push_back(static_cast<std::uint8_t>(value8));
    out.push_back(static_cast<std::uint8_t>(low));
}

std::vector<std::uint8_t> samplesOf(const Format& f)
{
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            f.store(rows, x, y);
    }
    return rows;
}

const Format formats[] = {
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true,
     [](auto& o, int x, int y) {
         for (int c = 0; c < 4; ++c)
             o.push_back(static_cast<std::uint8_t>(sample(x, y, c)));
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), sample(x, y, 3)); }},
    {"rgba8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, true,
     [](auto& o, int x, int y) {
         for (int c = 0; c < 4; ++c)
             o.push_back(static_cast<std::uint8_t>(sample(x, y, c)));
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), sample(x, y, 3)); }},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false,
     [](auto& o, int x, int y) {
         for (int c = 0; c < 3; ++c)
             o.push_back(static_cast<std::uint8_t>(sample(x, y, c)));
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), 255); }},
    // 16 bits a channel keep their high byte.
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true,
     [](auto& o, int x, int y) {
         for (int c = 0; c < 4; ++c)
             put16(o, sample(x, y, c), 0xFF - sample(x, y, c));
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), sample(x, y, 3)); }},
    {"rgb16 interlaced", PNG_COLOR_TYPE_RGB, 16, true, false,
     [](auto& o, int x, int y) {
         for (int c = 0; c < 3; ++c)
             put16(o, sample(x, y, c), 0x80);
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), 255); }},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, false, false,
     [](auto& o, int x, int y) { o.push_back(static_cast<std::uint8_t>(sample(x, y, 0))); },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 0), sample(x, y, 0), 255); }},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false, false,
     [](auto& o, int x, int y) { put16(o, sample(x, y, 0), 7); },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 0), sample(x, y, 0), 255); }},
    {"grey+alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, true,
     [](auto& o, int x, int y) {
         o.push_back(static_cast<std::uint8_t>(sample(x, y, 0)));
         o.push_back(static_cast<std::uint8_t>(sample(x, y, 1)));
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 0), sample(x, y, 0), sample(x, y, 1)); }},
    {"grey+alpha16 interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, true,
     [](auto& o, int x, int y) {
         put16(o, sample(x, y, 0), 1);
         put16(o, sample(x, y, 1), 2);
     },
     [](int x, int y) { return bgra(sample(x, y, 0), sample(x, y, 0), sample(x, y, 0), sample(x, y, 1)); }},
};

class PngFormats : public ::testing::TestWithParam<Format> {};

TEST_P(PngFormats, LoadWithThePixelsTheFileHolds)
{
    const Format& f = GetParam();
    test::PngImage image;
    image.width = W;
    image.height = H;
    image.colourType = f.colourType;
    image.bitDepth = f.bitDepth;
    image.interlaced = f.interlaced;
    image.rows = samplesOf(f);
    const std::vector<std::uint8_t> file = test::encodePng(image);

    for (bool detect : {true, false}) {
        test::MemoryStream in(file);
        Picture picture;
        ASSERT_TRUE(loadPng(picture, in.stream(), detect));
        ASSERT_EQ(picture.getWidth(), W);
        ASSERT_EQ(picture.getHeight(), H);
        const auto expected = test::makePicture(W, H, [&](int x, int y) { return f.expected(x, y); });
        EXPECT_EQ(test::firstDifference(picture, *expected), "");
        EXPECT_EQ(picture.hasTransparency(), detect && f.hasAlpha);
    }
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, PngFormats, ::testing::ValuesIn(formats), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Grey of 1, 2 and 4 bits a pixel is spread over 0..255 (libpng's rule: value x 255 / (2^depth - 1)).
TEST(PngDepths, GreyBelowEightBitsSpansTheFullRange)
{
    struct Case {
        int depth;
        std::uint8_t packed;  // one row of 8 / depth pixels
        std::vector<int> grey;
    };
    const Case cases[] = {
        {1, 0xA5, {255, 0, 255, 0, 0, 255, 0, 255}},
        {2, 0x1B, {0, 85, 170, 255}},
        {4, 0x7F, {119, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        test::PngImage image;
        image.width = static_cast<int>(c.grey.size());
        image.height = 1;
        image.colourType = PNG_COLOR_TYPE_GRAY;
        image.bitDepth = c.depth;
        image.rows = {c.packed};
        test::MemoryStream in(test::encodePng(image));
        Picture picture;
        ASSERT_TRUE(loadPng(picture, in.stream(), true));
        ASSERT_EQ(picture.getWidth(), image.width);
        for (int x = 0; x < image.width; ++x)
            EXPECT_EQ(test::bufferPixel(picture, x, 0), bgra(c.grey[x], c.grey[x], c.grey[x], 255)) << x;
        EXPECT_FALSE(picture.hasTransparency());
    }
}

// Palette indices of a 4 x 1 image: 0, 1, 2, 1.
test::PngImage paletteImage(int bitDepth)
{
    test::PngImage image;
    image.width = 4;
    image.height = 1;
    image.colourType = PNG_COLOR_TYPE_PALETTE;
    image.bitDepth = bitDepth;
    image.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    if (bitDepth == 8)
        image.rows = {0, 1, 2, 1};
    else
        image.rows = {0x19};  // 2 bits each: 00 01 10 01
    return image;
}

TEST(PngTransparency, APaletteTakesItsAlphaFromTheTransparencyChunk)
{
    for (int depth : {8, 2}) {
        SCOPED_TRACE(depth);
        test::PngImage image = paletteImage(depth);
        image.paletteAlpha = {255, 128, 255, 0};  // entry 3 is transparent but never used
        test::MemoryStream in(test::encodePng(image));
        Picture picture;
        ASSERT_TRUE(loadPng(picture, in.stream(), true));
        EXPECT_EQ(test::bufferPixel(picture, 0, 0), bgra(10, 20, 30, 255));
        EXPECT_EQ(test::bufferPixel(picture, 1, 0), bgra(40, 50, 60, 128));
        EXPECT_EQ(test::bufferPixel(picture, 2, 0), bgra(70, 80, 90, 255));
        EXPECT_EQ(test::bufferPixel(picture, 3, 0), bgra(40, 50, 60, 128));
        EXPECT_TRUE(picture.hasTransparency());
    }
}

TEST(PngTransparency, APaletteWhoseUsedEntriesAreOpaqueIsOpaque)
{
    test::PngImage image = paletteImage(8);
    image.paletteAlpha = {255, 255, 255, 0};
    test::MemoryStream in(test::encodePng(image));
    Picture picture;
    ASSERT_TRUE(loadPng(picture, in.stream(), true));
    EXPECT_EQ(test::bufferPixel(picture, 1, 0), bgra(40, 50, 60, 255));
    EXPECT_FALSE(picture.hasTransparency());
    test::MemoryStream plain(test::encodePng(paletteImage(8)));
    ASSERT_TRUE(loadPng(picture, plain.stream(), true));
    EXPECT_EQ(test::bufferPixel(picture, 2, 0), bgra(70, 80, 90, 255));
    EXPECT_FALSE(picture.hasTransparency());
}

// A transparent colour of a grey or RGB image gives alpha 0 where it occurs, yet such pictures count
// as opaque.
TEST(PngTransparency, AGreyOrRgbTransparentColourGivesAlphaButNoFlag)
{
    test::PngImage grey;
    grey.width = 3;
    grey.height = 1;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {5, 9, 5};
    grey.transparent = std::array<std::uint16_t, 3>{9, 0, 0};
    test::PngImage rgb = grey;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.rows = {1, 2, 3, 4, 5, 6, 1, 2, 3};
    rgb.transparent = std::array<std::uint16_t, 3>{4, 5, 6};
    for (const auto* image : {&grey, &rgb}) {
        test::MemoryStream in(test::encodePng(*image));
        Picture picture;
        ASSERT_TRUE(loadPng(picture, in.stream(), true));
        EXPECT_EQ(test::bufferPixel(picture, 0, 0) >> 24, 255u);
        EXPECT_EQ(test::bufferPixel(picture, 1, 0) >> 24, 0u);
        EXPECT_FALSE(picture.hasTransparency());
    }
}

std::vector<std::uint8_t> rgbaFile(int width, int height)
{
    test::PngImage image;
    image.width = width;
    image.height = height;
    image.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int i = 0; i < width * height * 4; ++i)
        image.rows.push_back(static_cast<std::uint8_t>(i * 7));
    return test::encodePng(image);
}

// A file cut anywhere, even only in its end marker, is refused: libpng never sees bytes that were
// not read.
TEST(PngHostile, ATruncatedFileFails)
{
    const std::vector<std::uint8_t> file = rgbaFile(40, 30);
    for (std::size_t keep : {std::size_t{0}, std::size_t{7}, std::size_t{20}, std::size_t{33},
                             file.size() / 2, file.size() - 13, file.size() - 1}) {
        SCOPED_TRACE(keep);
        test::MemoryStream in(std::vector<std::uint8_t>(file.begin(), file.begin() + keep));
        Picture picture;
        EXPECT_FALSE(loadPng(picture, in.stream(), true));
    }
}

void setHeaderSize(std::vector<std::uint8_t>& file, std::uint32_t width, std::uint32_t height)
{
    // The signature, then IHDR's length and name, then width and height; its CRC follows the 13 bytes.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, file.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        file[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
}

// Image data in chunks of equal size, cut at a chunk's end or inside its data: the first read that
// comes back short ends the decoding; nothing is decoded from bytes that were never read.
TEST(PngHostile, ACutFileFailsAtTheFirstShortRead)
{
    test::PngImage image;
    image.width = 64;
    image.height = 64;
    image.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    std::uint32_t noise = 2463534242u;  // xorshift: data that does not compress
    for (int i = 0; i < 64 * 64 * 4; ++i) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        image.rows.push_back(static_cast<std::uint8_t>(noise));
    }
    image.idatSize = 1024;
    const std::vector<std::uint8_t> file = test::encodePng(image);
    // The signature, IHDR (25 bytes), then chunks of 12 + 1024 bytes.
    for (std::size_t keep : {8 + 25 + 1 * (12 + 1024), 8 + 25 + 3 * (12 + 1024),
                             8 + 25 + 3 * (12 + 1024) + 8 + 500, 8 + 25 + 8 * (12 + 1024) + 8 + 1}) {
        SCOPED_TRACE(keep);
        ASSERT_LT(keep, file.size());
        test::WatchedStorage storage(std::vector<std::uint8_t>(file.begin(), file.begin() + keep));
        GP::Stream stream(&storage);
        Picture picture;
        EXPECT_FALSE(loadPng(picture, stream, true));
        EXPECT_EQ(storage.shortReads(), 1);
        EXPECT_EQ(storage.readsAfterShort(), 0);
    }
}

// libpng only warns about a bad checksum of an ancillary chunk, such as a comment, and reads on: cut
// inside one, only the short read itself can end the decoding. Without that check libpng would
// take the bytes never read for the chunk's rest or its checksum, and go on reading past the end.
TEST(PngHostile, ACutInsideAChunkWhoseChecksumOnlyWarnsFailsAtTheShortRead)
{
    test::PngImage image;
    image.width = 8;
    image.height = 8;
    image.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    image.rows.assign(8 * 8 * 4, 0x5A);
    image.comment = std::string(300, 'c');
    const std::vector<std::uint8_t> file = test::encodePng(image);
    const char name[] = "tEXt";
    const auto at = std::search(file.begin(), file.end(), name, name + 4);
    ASSERT_NE(at, file.end());
    const std::size_t data = static_cast<std::size_t>(at - file.begin()) + 4;
    const std::size_t checksum = data + sizeof "Comment" + image.comment.size();
    ASSERT_LT(checksum + 4, file.size());
    for (std::size_t keep : {data + 100, checksum + 2}) {
        SCOPED_TRACE(keep);
        test::WatchedStorage storage(std::vector<std::uint8_t>(file.begin(), file.begin() + keep));
        GP::Stream stream(&storage);
        Picture picture;
        EXPECT_FALSE(loadPng(picture, stream, true));
        EXPECT_EQ(storage.shortReads(), 1);
        EXPECT_EQ(storage.readsAfterShort(), 0);
    }
    test::MemoryStream whole(file);
    Picture picture;
    ASSERT_TRUE(loadPng(picture, whole.stream(), true));
    EXPECT_EQ(test::bufferPixel(picture, 7, 7), 0x5A5A5A5Au);
}

// A header that claims a huge picture must not make the loader reserve memory for it.
TEST(PngHostile, AHugeClaimedSizeFailsBeforeAnyAllocation)
{
    for (auto [w, h] : {std::pair{100000u, 100000u}, std::pair{9000u, 9000u}, std::pair{1u, 70000000u}}) {
        std::vector<std::uint8_t> file = rgbaFile(4, 4);
        setHeaderSize(file, w, h);
        test::MemoryStream in(file);
        Picture picture;
        EXPECT_FALSE(loadPng(picture, in.stream(), true));
        EXPECT_EQ(picture.getCapacity(), 0u);
    }
}

TEST(PngHostile, DataThatIsNotPngFails)
{
    std::vector<std::uint8_t> file = rgbaFile(4, 4);
    file[1] = 'Q';
    for (const auto& bytes : {file, std::vector<std::uint8_t>(100, 0)}) {
        test::MemoryStream in(bytes);
        Picture picture;
        EXPECT_FALSE(loadPng(picture, in.stream(), false));
    }
}

}  // namespace
}  // namespace VT::UIA
