#include <gtest/gtest.h>

#include <chrono>

#include "support/MemoryStream.h"
#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {
namespace {

// A TGA file: the 18-byte header, an ID, a colour map, then whatever pixel data the test gives.
struct Tga {
    std::uint8_t type = 2;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 32;
    bool topDown = true;
    std::vector<std::uint8_t> id;
    std::uint8_t colourMapType = 0;
    std::uint16_t colourMapLength = 0;
    std::uint8_t colourMapBits = 0;
    std::vector<std::uint8_t> data;

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> b{static_cast<std::uint8_t>(id.size()),
                                    colourMapType,
                                    type,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(colourMapLength),
                                    static_cast<std::uint8_t>(colourMapLength >> 8),
                                    colourMapBits,
                                    0,
                                    0,
                                    0,
                                    0,
                                    static_cast<std::uint8_t>(width),
                                    static_cast<std::uint8_t>(width >> 8),
                                    static_cast<std::uint8_t>(height),
                                    static_cast<std::uint8_t>(height >> 8),
                                    depth,
                                    static_cast<std::uint8_t>(topDown ? 0x28 : 0x08)};
        b.insert(b.end(), id.begin(), id.end());
        if (colourMapType == 1)
            b.insert(b.end(), static_cast<std::size_t>(colourMapLength) * ((colourMapBits + 7) / 8), 0xCC);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

void push32(std::vector<std::uint8_t>& d, std::uint32_t argb)
{
    for (int i = 0; i < 4; ++i)
        d.push_back(static_cast<std::uint8_t>(argb >> (8 * i)));
}

struct Result {
    bool ok;
    std::unique_ptr<Picture> picture;
};

Result load(const std::vector<std::uint8_t>& file, bool detect = true)
{
    test::MemoryStream in(file);
    auto picture = std::make_unique<Picture>();
    const bool ok = loadTga(*picture, in.stream(), detect);
    return Result{ok, std::move(picture)};
}

::testing::AssertionResult pixelsAre(const Picture& p, int width, const std::vector<std::uint32_t>& want)
{
    if (p.getWidth() != width || p.getWidth() * p.getHeight() != static_cast<int>(want.size()))
        return ::testing::AssertionFailure() << "size " << p.getWidth() << " x " << p.getHeight();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::uint32_t got =
            test::bufferPixel(p, static_cast<int>(i % width), static_cast<int>(i / width));
        if (got != want[i])
            return ::testing::AssertionFailure()
                   << "pixel " << i << " is " << std::hex << got << ", wanted " << want[i];
    }
    return ::testing::AssertionSuccess();
}

TEST(TgaUncompressed, ThirtyTwoBitsKeepTheirAlphaAndSetTheFlag)
{
    Tga t;
    t.width = 2;
    t.height = 2;
    for (std::uint32_t v : {0xFF102030u, 0x80405060u, 0xFFFFFFFFu, 0x00000001u})
        push32(t.data, v);
    Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 2, {0xFF102030u, 0x80405060u, 0xFFFFFFFFu, 0x00000001u}));
    EXPECT_TRUE(r.picture->hasTransparency());
    t.data.clear();
    for (int i = 0; i < 4; ++i)
        push32(t.data, 0xFF000000u | i);
    r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.picture->hasTransparency());
}

TEST(TgaUncompressed, TwentyFourBitsAreOpaqueBlueGreenRed)
{
    Tga t;
    t.width = 3;
    t.height = 1;
    t.depth = 24;
    t.data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 3, {0xFF030201u, 0xFF060504u, 0xFF090807u}));
    EXPECT_FALSE(r.picture->hasTransparency());
}

// Five bits a channel shifted up, bit 15 ignored; the value 0 alone is transparent black.
TEST(TgaUncompressed, SixteenBitsSpreadTheirChannels)
{
    Tga t;
    t.width = 4;
    t.height = 1;
    t.depth = 16;
    t.data = {0xFF, 0x7F, 0x00, 0x00, 0x1F, 0x80, 0x00, 0x7C};  // 7FFF, 0000, 801F, 7C00
    Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 4, {0xFFF8F8F8u, 0x00000000u, 0xFF0000F8u, 0xFFF80000u}));
    EXPECT_TRUE(r.picture->hasTransparency());
    r = load(t.bytes(), false);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.picture->hasTransparency());
}

TEST(TgaOrigin, BottomUpRowsAreFlippedSoTheFirstStoredRowEndsAtTheBottom)
{
    for (std::uint8_t type : {std::uint8_t{2}, std::uint8_t{10}}) {
        for (std::uint8_t depth : {std::uint8_t{16}, std::uint8_t{24}, std::uint8_t{32}}) {
            SCOPED_TRACE(::testing::Message() << "type " << int{type} << ", " << int{depth} << " bits");
            Tga t;
            t.type = type;
            t.width = 1;
            t.height = 3;
            t.depth = depth;
            t.topDown = false;
            if (type == 10)
                t.data.push_back(0x02);  // three literal pixels
            for (std::uint8_t row = 1; row <= 3; ++row)
                t.data.insert(t.data.end(), depth / 8, static_cast<std::uint8_t>(row));
            const Result r = load(t.bytes(), false);
            ASSERT_TRUE(r.ok);
            const auto px = [&](int y) { return test::bufferPixel(*r.picture, 0, y) & 0xFF; };
            const std::uint32_t first = depth == 16 ? 8 : 1;  // 16 bits: blue is the low five bits shifted up
            EXPECT_EQ(px(2), first);
            EXPECT_EQ(px(0), first * 3);
        }
    }
}

TEST(TgaHeader, TheImageIdAndColourMapAreSkipped)
{
    Tga t;
    t.width = 1;
    t.height = 1;
    t.id = {'s', 'k', 'i', 'n'};
    t.colourMapType = 1;
    t.colourMapLength = 3;
    t.colourMapBits = 15;  // two bytes an entry
    push32(t.data, 0xFF112233u);
    const Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 1, {0xFF112233u}));
}

TEST(TgaRunLength, PacketsRepeatOrCopyPixels)
{
    Tga t;
    t.type = 10;
    t.width = 4;
    t.height = 2;
    t.data = {0x83};  // one pixel for four positions
    push32(t.data, 0xFF0000AAu);
    t.data.push_back(0x80);  // one for one
    push32(t.data, 0x7F0000BBu);
    t.data.push_back(0x02);  // three literal pixels
    for (std::uint32_t v : {0xFF000001u, 0xFF000002u, 0xFF000003u})
        push32(t.data, v);
    const Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 4,
                          {0xFF0000AAu, 0xFF0000AAu, 0xFF0000AAu, 0xFF0000AAu, 0x7F0000BBu, 0xFF000001u,
                           0xFF000002u, 0xFF000003u}));
    EXPECT_TRUE(r.picture->hasTransparency());
}

TEST(TgaRunLength, APacketPastTheEndFillsOnlyThePicture)
{
    Tga t;
    t.type = 10;
    t.width = 3;
    t.height = 1;
    t.data = {0xFF};  // 128 positions for a picture of 3
    push32(t.data, 0xFF445566u);
    Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 3, {0xFF445566u, 0xFF445566u, 0xFF445566u}));
    t.data = {0x7F};  // 128 literal pixels, 3 of them kept
    for (int i = 0; i < 128; ++i)
        push32(t.data, 0xFF000000u | i);
    r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 3, {0xFF000000u, 0xFF000001u, 0xFF000002u}));
}

// Run-length files of 16 and 24 bits, as common tools write them, are read the same way.
TEST(TgaRunLength, SixteenAndTwentyFourBitsAreDecodedToo)
{
    Tga t;
    t.type = 10;
    t.width = 3;
    t.height = 1;
    t.depth = 24;
    t.data = {0x81, 1, 2, 3, 0x00, 7, 8, 9};
    Result r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 3, {0xFF030201u, 0xFF030201u, 0xFF090807u}));
    t.depth = 16;
    t.data = {0x82, 0xFF, 0x7F};
    r = load(t.bytes());
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(pixelsAre(*r.picture, 3, {0xFFF8F8F8u, 0xFFF8F8F8u, 0xFFF8F8F8u}));
}

// A header of a side 0 describes an empty picture: no pixel data follows, and it loads as such.
TEST(TgaHeader, ASideOfZeroIsAnEmptyPicture)
{
    for (std::uint8_t type : {std::uint8_t{2}, std::uint8_t{10}}) {
        for (auto [w, h] : {std::pair{0, 5}, std::pair{7, 0}, std::pair{0, 0}}) {
            SCOPED_TRACE(::testing::Message() << "type " << int{type} << ", " << w << " x " << h);
            Tga t;
            t.type = type;
            t.width = static_cast<std::uint16_t>(w);
            t.height = static_cast<std::uint16_t>(h);
            t.topDown = false;
            const Result r = load(t.bytes());
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.picture->getWidth(), w);
            EXPECT_EQ(r.picture->getHeight(), h);
            EXPECT_FALSE(r.picture->hasTransparency());
        }
    }
}

TEST(TgaRefused, UnsupportedKindsFail)
{
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t depth;
    };
    for (const Case c : {Case{"colour-mapped", 1, 8}, Case{"grey", 3, 8}, Case{"run-length grey", 11, 8},
                         Case{"8-bit true colour", 2, 8}, Case{"15-bit true colour", 2, 15}}) {
        SCOPED_TRACE(c.what);
        Tga t;
        t.type = c.type;
        t.width = 1;
        t.height = 1;
        t.depth = c.depth;
        t.data = {1, 2, 3, 4};
        EXPECT_FALSE(load(t.bytes()).ok);
    }
}

// A file that ends early is a failed load whatever is missing: the header, a pixel, a packet.
TEST(TgaHostile, ATruncatedFileFails)
{
    Tga plain;
    plain.width = 4;
    plain.height = 4;
    plain.depth = 24;
    plain.data.assign(4 * 4 * 3, 0x42);
    Tga rle = plain;
    rle.type = 10;
    rle.data = {0x8F, 1, 2, 3};
    Tga literal = rle;
    literal.data = {0x0F};
    literal.data.insert(literal.data.end(), 16 * 3, 0x42);
    for (const Tga* t : {&plain, &rle, &literal}) {
        const std::vector<std::uint8_t> file = t->bytes();
        ASSERT_TRUE(load(file).ok);
        for (std::size_t keep : {std::size_t{0}, std::size_t{10}, std::size_t{18}, file.size() - 1}) {
            SCOPED_TRACE(keep);
            EXPECT_FALSE(load(std::vector<std::uint8_t>(file.begin(), file.begin() + keep)).ok);
        }
    }
}

// 65535 x 65535 pixels claimed by a header alone: refused at once, nothing allocated, for every
// kind of pixel data.
TEST(TgaHostile, AHugeClaimedSizeFailsAtOnceWithoutAllocation)
{
    for (std::uint8_t type : {std::uint8_t{2}, std::uint8_t{10}}) {
        for (std::uint8_t depth : {std::uint8_t{16}, std::uint8_t{24}, std::uint8_t{32}}) {
            Tga t;
            t.type = type;
            t.width = 65535;
            t.height = 65535;
            t.depth = depth;
            t.data = {0x80, 1, 2, 3, 4};
            test::MemoryStream in(t.bytes());
            Picture picture;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(loadTga(picture, in.stream(), true));
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_EQ(picture.getCapacity(), 0u);
        }
    }
}

// Within the size bound but without the data: the first failed read ends the load.
TEST(TgaHostile, AMissingPixelRunEndsTheLoadAtTheFirstFailedRead)
{
    Tga t;
    t.type = 10;
    t.width = 4000;
    t.height = 4000;
    t.data = {0x00};  // one literal pixel announced, none there
    test::WatchedStorage storage(t.bytes());
    GP::Stream stream(&storage);
    Picture picture;
    EXPECT_FALSE(loadTga(picture, stream, true));
    EXPECT_EQ(storage.shortReads(), 1);
    EXPECT_EQ(storage.readsAfterShort(), 0);
}

}  // namespace
}  // namespace VT::UIA
