#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/PictureFixtures.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureScaling.h"

namespace {

using VT::UIA::Picture;
using namespace VT::UIA::test;

TEST(PictureScaling, FramesAndPropertiesScaleWithThePicture)
{
    auto wheel = makePicture(22, 264, [](std::int32_t x, std::int32_t y) { return patternPixel(x, y); });
    wheel->setAnimations(12);
    wheel->setHasTransparency(true);
    auto copy = wheel->createScaledCopy(1.5f, true);
    EXPECT_EQ(copy->getWidth(), 33);
    EXPECT_EQ(copy->getHeight(), 396);
    EXPECT_EQ(copy->getAnimations(), 12u);
    EXPECT_EQ(copy->getFrameWidth(), 33);
    EXPECT_EQ(copy->getFrameHeight(), 33);
    EXPECT_TRUE(copy->hasTransparency());
    EXPECT_EQ(copy->getFrameOrientation(), 1);
}

TEST(PictureScaling, MarginsRoundHalvesAwayFromZeroWhateverTheirFlags)
{
    struct Case {
        std::int32_t margin;
        float scale;
        std::int32_t expected;
    } cases[] = {{5, 1.25f, 6},   {2, 1.25f, 3}, {6, 1.5f, 9},
                 {-2, 1.25f, -3}, {7, 0.5f, 4},  {INT32_MAX, 4.0f, INT32_MAX}};
    for (const Case& c : cases) {
        auto p = makeFilled(4, 4, 0xFF000000);
        p->setFixedTopBottom(true);  // left and right margins are scaled although not in force
        p->setFixedTop(c.margin);
        p->setFixedBottom(c.margin);
        p->setFixedLeft(c.margin);
        p->setFixedRight(c.margin);
        auto copy = p->createScaledCopy(c.scale, true);
        EXPECT_EQ(copy->getFixedTop(), c.expected) << c.margin << " x " << c.scale;
        EXPECT_EQ(copy->getFixedBottom(), c.expected);
        EXPECT_EQ(copy->getFixedLeft(), c.expected);
        EXPECT_EQ(copy->getFixedRight(), c.expected);
        EXPECT_EQ(copy->getMarginFlags(), 1u);
    }
}

TEST(PictureScaling, ScaleOneCopiesThePixels)
{
    auto p = makePicture(7, 5, [](std::int32_t x, std::int32_t y) { return patternPixel(x, y); });
    for (bool nearest : {true, false}) {
        auto copy = p->createScaledCopy(1.0f, nearest);
        EXPECT_EQ(firstDifference(*p, *copy), "") << nearest;
    }
}

TEST(PictureScaling, NearestAndBilinearGoThroughTheResamplingKernels)
{
    auto p =
        makePicture(2, 1, [](std::int32_t x, std::int32_t) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    auto nearest = p->createScaledCopy(2.0f, true);
    ASSERT_EQ(nearest->getWidth(), 4);
    EXPECT_EQ(std::vector<std::uint32_t>(nearest->getPixels(), nearest->getPixels() + 4),
              (std::vector<std::uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}));

    // Bilinear 2 x 2 doubled: the interior weights 4096 and 12288 between black and white.
    auto q =
        makePicture(2, 2, [](std::int32_t x, std::int32_t) { return x == 0 ? 0xFF000000u : 0xFFFFFFFFu; });
    auto linear = q->createScaledCopy(2.0f, false);
    ASSERT_EQ(linear->getWidth(), 4);
    EXPECT_EQ(bufferPixel(*linear, 0, 1), 0xFF000000u);  // the left band replicates the edge
    EXPECT_EQ(bufferPixel(*linear, 1, 1), 0xFF404040u);
    EXPECT_EQ(bufferPixel(*linear, 2, 1), 0xFFBFBFBFu);
    EXPECT_EQ(bufferPixel(*linear, 3, 1), 0xFFFFFFFFu);
}

TEST(PictureScaling, SizesThatCannotBeResampled)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::int32_t w, h;
        float scale;
        bool nearest;
        std::int32_t width, height;  // of the copy
    } cases[] = {
        {4, 4, 0.0f, true, 0, 0},     {4, 4, 0.1f, true, 0, 0},   // rounds to 0
        {4, 4, -2.0f, true, 0, 0},                                // refused by resize
        {4, 4, nan, true, 0, 0},      {4, 4, 1e30f, true, 0, 0},  // beyond any buffer
        {100, 100, 3e5f, true, 0, 0},                             // 2^31 bytes passed
        {1, 4, 2.0f, false, 2, 8},  // bilinear refuses a source 1 pixel wide: sized, left transparent
        {4, 1, 2.0f, false, 8, 2},
    };
    for (const Case& c : cases) {
        auto p = makeFilled(c.w, c.h, 0xFF102030);
        auto copy = p->createScaledCopy(c.scale, c.nearest);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getWidth(), c.width) << c.scale;
        EXPECT_EQ(copy->getHeight(), c.height) << c.scale;
        // Never memory that nothing wrote: a refused resampling gives transparent pixels.
        for (std::int32_t i = 0; i < copy->getWidth() * copy->getHeight(); ++i)
            ASSERT_EQ(copy->getPixels()[i], 0u) << c.w << " x " << c.h << " pixel " << i;
    }
    Picture empty;
    auto copy = empty.createScaledCopy(2.0f, true);
    EXPECT_EQ(copy->getWidth(), 0);
}

TEST(PictureScaling, HighResolutionNames)
{
    struct Case {
        const char* name;
        float scale;
        const char* expected;
    } cases[] = {
        {"BG_CONTENT.PNG", 1.5f, "BG_CONTENT@2x.PNG"},
        {"BG_CONTENT.PNG", 1.0f, "BG_CONTENT.PNG"},
        {"BG_CONTENT.PNG", 2.0f, "BG_CONTENT@2x.PNG"},
        {"BG_CONTENT.PNG", 0.5f, "BG_CONTENT@2x.PNG"},
        {"pictures/wheel.png", 1.25f, "pictures/wheel@2x.png"},
        {"pictures\\wheel.png", 1.25f, "pictures/wheel@2x.png"},  // either separator, joined by '/'
        {"/skin/pictures/a.b.png", 2.0f, "/skin/pictures/a.b@2x.png"},
        {"noextension", 2.0f, "noextension@2x"},
        {"", 2.0f, "@2x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VT::UIA::makeHighResolutionName(c.name, c.scale), c.expected) << c.name << " " << c.scale;
}

TEST(PictureScaling, AMissingHighResolutionPictureFallsBackToTheOrdinaryOneScaled)
{
    std::map<std::string, std::shared_ptr<Picture>> files;
    files["a.png"] = makeFilled(10, 4, 0xFF112233);
    files["b.png"] = makeFilled(10, 4, 0xFF112233);
    files["b@2x.png"] = makeFilled(20, 8, 0xFF445566);
    std::vector<std::string> asked;
    const auto load = [&](const std::string& name) -> std::shared_ptr<Picture> {
        asked.push_back(name);
        const auto it = files.find(name);
        return it == files.end() ? nullptr : it->second;
    };
    auto a = VT::UIA::loadPictureForScale("a.png", 2.0f, load);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getWidth(), 20);
    EXPECT_EQ(bufferPixel(*a, 19, 7), 0xFF112233u);
    EXPECT_EQ(asked, (std::vector<std::string>{"a@2x.png", "a.png"}));  // the high-resolution name first

    asked.clear();
    EXPECT_EQ(VT::UIA::loadPictureForScale("b.png", 2.0f, load), files["b@2x.png"]);
    EXPECT_EQ(asked, (std::vector<std::string>{"b@2x.png"}));

    // Drawn for scale 2, the high-resolution picture is resized for another scale.
    const auto between = VT::UIA::loadPictureForScale("b.png", 1.5f, load);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->getWidth(), 15);
    EXPECT_EQ(between->getHeight(), 6);
    EXPECT_EQ(bufferPixel(*between, 14, 5), 0xFF445566u);

    asked.clear();
    EXPECT_EQ(VT::UIA::loadPictureForScale("b.png", 1.0f, load), files["b.png"]);
    EXPECT_EQ(asked, (std::vector<std::string>{"b.png"}));

    EXPECT_EQ(VT::UIA::loadPictureForScale("missing.png", 1.5f, load), nullptr);
}

}  // namespace
