#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "common/JpegLoader.h"
#include "support/Encoders.h"
#include "support/MemoryStream.h"
#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {
namespace {

// JPEG is lossy: flat colours at full quality come back within a step or two.
constexpr int tolerance = 2;

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult near(std::uint32_t pixel, Rgb want, int slack = tolerance)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF, a = pixel >> 24;
    if (a == 255 && std::abs(r - want.r) <= slack && std::abs(g - want.g) <= slack &&
        std::abs(b - want.b) <= slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel a" << a << " r" << r << " g" << g << " b" << b
                                         << ", wanted r" << want.r << " g" << want.g << " b" << want.b;
}

// 16 x 8 pixels: the left 8 x 8 block one colour, the right block another.
test::JpegImage twoBlocks(J_COLOR_SPACE input, J_COLOR_SPACE stored, const std::vector<std::uint8_t>& left,
                          const std::vector<std::uint8_t>& right)
{
    test::JpegImage image;
    image.width = 16;
    image.height = 8;
    image.input = input;
    image.stored = stored;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const auto& c = x < 8 ? left : right;
            image.samples.insert(image.samples.end(), c.begin(), c.end());
        }
    }
    return image;
}

struct Loaded {
    bool ok;
    std::unique_ptr<Picture> picture;
};

Loaded load(const test::JpegImage& image)
{
    test::MemoryStream in(test::encodeJpeg(image));
    auto picture = std::make_unique<Picture>();
    const bool ok = loadJpeg(*picture, in.stream(), true);
    return Loaded{ok, std::move(picture)};
}

struct ColourCase {
    const char* name;
    J_COLOR_SPACE input;
    J_COLOR_SPACE stored;
    bool adobe;
    std::vector<std::uint8_t> left, right;
    Rgb leftRgb, rightRgb;
};

class JpegColourSpaces : public ::testing::TestWithParam<ColourCase> {};

TEST_P(JpegColourSpaces, LoadAsTheColoursTheyHold)
{
    const ColourCase& c = GetParam();
    test::JpegImage image = twoBlocks(c.input, c.stored, c.left, c.right);
    image.adobeMarker = c.adobe;
    const Loaded l = load(image);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.picture->getWidth(), 16);
    ASSERT_EQ(l.picture->getHeight(), 8);
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 3, 4), c.leftRgb));
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 12, 4), c.rightRgb));
    EXPECT_FALSE(l.picture->hasTransparency());
}

// Without a profile CMYK becomes red = (1 - cyan) (1 - black) and so on; a file with an Adobe marker
// stores its inks inverted (255 for none).
INSTANTIATE_TEST_SUITE_P(
    Spaces, JpegColourSpaces,
    ::testing::Values(
        ColourCase{"grey", JCS_GRAYSCALE, JCS_GRAYSCALE, false, {40}, {200}, {40, 40, 40}, {200, 200, 200}},
        ColourCase{
            "ycbcr", JCS_RGB, JCS_YCbCr, false, {200, 30, 60}, {20, 120, 240}, {200, 30, 60}, {20, 120, 240}},
        ColourCase{
            "rgb", JCS_RGB, JCS_RGB, true, {200, 30, 60}, {20, 120, 240}, {200, 30, 60}, {20, 120, 240}},
        ColourCase{"cmyk",
                   JCS_CMYK,
                   JCS_CMYK,
                   false,
                   {255, 0, 0, 0},
                   {0, 0, 0, 128},
                   {0, 255, 255},
                   {127, 127, 127}},
        ColourCase{"cmyk inverted",
                   JCS_CMYK,
                   JCS_CMYK,
                   true,
                   {0, 255, 255, 255},
                   {255, 128, 255, 255},
                   {0, 255, 255},
                   {255, 128, 255}},
        ColourCase{"ycck inverted",
                   JCS_CMYK,
                   JCS_YCCK,
                   true,
                   {255, 255, 0, 255},
                   {255, 255, 255, 64},
                   {255, 255, 0},
                   {64, 64, 64}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

// sRGB encodes a linear 50 % as 188: a linear-light RGB file is converted, a YCbCr one never is.
TEST(JpegProfiles, RgbWithAProfileIsConvertedToSrgbAndYcbcrIsNot)
{
    test::JpegImage rgb = twoBlocks(JCS_RGB, JCS_RGB, {128, 128, 128}, {255, 0, 0});
    rgb.adobeMarker = true;
    rgb.app2 = test::iccMarkers(test::linearRgbProfile(), 1);
    Loaded l = load(rgb);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 2, 2), {188, 188, 188}, 3));
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 10, 2), {255, 0, 0}, 3));

    test::JpegImage ycc = rgb;
    ycc.stored = JCS_YCbCr;
    ycc.adobeMarker = false;
    l = load(ycc);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 2, 2), {128, 128, 128}));
}

// The black-only profile ignores cyan: full cyan comes out white, where the plain formula gives
// cyan; half black is L* 50, sRGB's 119.
TEST(JpegProfiles, CmykWithAProfileIsConverted)
{
    for (bool adobe : {false, true}) {
        SCOPED_TRACE(adobe);
        const std::uint8_t none = adobe ? 255 : 0;
        test::JpegImage image =
            twoBlocks(JCS_CMYK, JCS_CMYK, {static_cast<std::uint8_t>(255 - none), none, none, none},
                      {none, none, none, 128});
        image.adobeMarker = adobe;
        image.app2 = test::iccMarkers(test::blackOnlyCmykProfile(), 3);
        const Loaded l = load(image);
        ASSERT_TRUE(l.ok);
        EXPECT_TRUE(near(test::bufferPixel(*l.picture, 1, 1), {255, 255, 255}, 3));
        EXPECT_TRUE(near(test::bufferPixel(*l.picture, 14, 7), {119, 119, 119}, 4));
    }
}

TEST(JpegProfiles, AProfileOfTheWrongSpaceOrUnreadableFailsTheLoad)
{
    test::JpegImage cmyk = twoBlocks(JCS_CMYK, JCS_CMYK, {0, 0, 0, 0}, {0, 0, 0, 0});
    cmyk.app2 = test::iccMarkers(test::linearRgbProfile(), 1);
    EXPECT_FALSE(load(cmyk).ok);
    test::JpegImage rgb = twoBlocks(JCS_RGB, JCS_RGB, {1, 2, 3}, {4, 5, 6});
    rgb.adobeMarker = true;
    rgb.app2 = test::iccMarkers(test::blackOnlyCmykProfile(), 1);
    EXPECT_FALSE(load(rgb).ok);
    rgb.app2 = {test::iccMarker(1, 1, std::vector<std::uint8_t>(300, 0x41))};
    EXPECT_FALSE(load(rgb).ok);
}

TEST(JpegProfiles, ChunksAreJoinedInSequenceOrderAndAnIncompleteProfileIsNone)
{
    const std::vector<std::vector<std::uint8_t>> chunks = test::iccMarkers(test::linearRgbProfile(), 2);
    test::JpegImage image = twoBlocks(JCS_RGB, JCS_RGB, {128, 128, 128}, {128, 128, 128});
    image.adobeMarker = true;
    image.app2 = {chunks[1], chunks[0]};
    Loaded l = load(image);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 0, 0), {188, 188, 188}, 3));
    image.app2 = {chunks[0]};
    l = load(image);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(near(test::bufferPixel(*l.picture, 0, 0), {128, 128, 128}));
}

// The markers as libjpeg saves them, chained in file order.
struct Markers {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<jpeg_marker_struct> nodes;
    jpeg_decompress_struct info{};

    Markers(std::vector<std::vector<std::uint8_t>> p, int marker = JPEG_APP0 + 2) : payloads(std::move(p))
    {
        nodes.resize(payloads.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
            nodes[i].marker = static_cast<std::uint8_t>(marker);
            nodes[i].data_length = static_cast<unsigned>(payloads[i].size());
            nodes[i].original_length = nodes[i].data_length;
            nodes[i].data = payloads[i].data();
        }
        info.marker_list = nodes.empty() ? nullptr : nodes.data();
    }
};

TEST(IccProfileMarkers, AreRefusedWhenTheirNumberingIsInconsistent)
{
    using test::iccMarker;
    const std::vector<std::uint8_t> a{1, 2, 3}, b{4, 5};
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint8_t>> markers;
        bool ok;
        std::vector<std::uint8_t> profile;
    };
    std::vector<std::uint8_t> notIcc = iccMarker(1, 1, a);
    notIcc[3] = 'X';
    const Case cases[] = {
        {"one chunk", {iccMarker(1, 1, a)}, true, a},
        {"two in reverse order", {iccMarker(2, 2, b), iccMarker(1, 2, a)}, true, {1, 2, 3, 4, 5}},
        {"none", {}, false, {}},
        {"other APP2 data only", {notIcc}, false, {}},
        {"header without bytes", {iccMarker(1, 1, {})}, false, {}},
        {"a chunk missing", {iccMarker(1, 2, a)}, false, {}},
        {"counts differ", {iccMarker(1, 2, a), iccMarker(2, 3, b)}, false, {}},
        {"sequence 0", {iccMarker(0, 1, a)}, false, {}},
        {"sequence beyond the count", {iccMarker(1, 2, a), iccMarker(3, 2, b)}, false, {}},
        {"a chunk twice", {iccMarker(1, 2, a), iccMarker(1, 2, b), iccMarker(2, 2, b)}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Markers m(c.markers);
        std::vector<std::uint8_t> out{9, 9};
        EXPECT_EQ(readIccProfileFromMarkers(&m.info, out), c.ok);
        EXPECT_EQ(out, c.profile);
    }
    Markers app1({iccMarker(1, 1, a)}, JPEG_APP0 + 1);
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(readIccProfileFromMarkers(&app1.info, out));
}

// Markers the loader does not keep are skipped: a short one within the bytes already read, a long
// one partly by seeking past what has not been read yet.
TEST(JpegMarkers, ThoseNotKeptAreSkippedWithinAndBeyondTheReadBytes)
{
    const std::vector<std::uint8_t> plain =
        test::encodeJpeg(twoBlocks(JCS_RGB, JCS_YCbCr, {200, 30, 60}, {20, 120, 240}));
    for (std::size_t size : {std::size_t{100}, std::size_t{3000}}) {
        SCOPED_TRACE(size);
        // A comment (FF FE, its length counting itself) right after the start of image, of bytes
        // that read as end-of-image markers should the skip fall short of them or miss them.
        std::vector<std::uint8_t> file(plain.begin(), plain.begin() + 2);
        file.insert(file.end(), {0xFF, 0xFE, static_cast<std::uint8_t>((size + 2) >> 8),
                                 static_cast<std::uint8_t>(size + 2)});
        for (std::size_t i = 0; i < size; ++i)
            file.push_back(static_cast<std::uint8_t>(i % 2 == 0 ? 0xFF : 0xD9));
        file.insert(file.end(), plain.begin() + 2, plain.end());
        test::MemoryStream in(file);
        Picture picture;
        ASSERT_TRUE(loadJpeg(picture, in.stream(), false));
        EXPECT_TRUE(near(test::bufferPixel(picture, 3, 4), {200, 30, 60}));
        EXPECT_TRUE(near(test::bufferPixel(picture, 12, 4), {20, 120, 240}));
    }
}

TEST(JpegHostile, ATruncatedFileFails)
{
    const std::vector<std::uint8_t> file =
        test::encodeJpeg(twoBlocks(JCS_RGB, JCS_YCbCr, {1, 2, 3}, {200, 100, 0}));
    for (std::size_t keep :
         {std::size_t{0}, std::size_t{2}, std::size_t{100}, file.size() / 2, file.size() - 2}) {
        SCOPED_TRACE(keep);
        test::MemoryStream in(std::vector<std::uint8_t>(file.begin(), file.begin() + keep));
        Picture picture;
        EXPECT_FALSE(loadJpeg(picture, in.stream(), false));
    }
}

TEST(JpegHostile, AHugeClaimedSizeFailsBeforeAnyAllocation)
{
    std::vector<std::uint8_t> file =
        test::encodeJpeg(twoBlocks(JCS_RGB, JCS_YCbCr, {1, 2, 3}, {200, 100, 0}));
    // The frame header: FF C0, length, precision, then height and width.
    std::size_t sof = 2;
    while (sof + 1 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC0))
        ++sof;
    ASSERT_LT(sof + 9, file.size());
    file[sof + 5] = file[sof + 7] = 0xEA;
    file[sof + 6] = file[sof + 8] = 0x60;  // 60000 x 60000
    test::MemoryStream in(file);
    Picture picture;
    EXPECT_FALSE(loadJpeg(picture, in.stream(), false));
    EXPECT_EQ(picture.getCapacity(), 0u);
}

TEST(JpegHostile, DataThatIsNotJpegFails)
{
    for (const auto& bytes :
         {std::vector<std::uint8_t>(64, 0xFF), std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9},
          std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}}) {
        test::MemoryStream in(bytes);
        Picture picture;
        EXPECT_FALSE(loadJpeg(picture, in.stream(), false));
    }
}

}  // namespace
}  // namespace VT::UIA
