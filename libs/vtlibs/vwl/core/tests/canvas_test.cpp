// The software canvas: logical units to device pixels, origin and clip, and strokes at other scales.
#include <gtest/gtest.h>

#include "support/StyleFixtures.h"
#include "vt/uia/Picture.h"
#include "vt/vwl/BackgroundDrawingCanvas.h"

namespace VT::VWL::Test {
namespace {

std::uint32_t at(BackgroundDrawingCanvas& c, std::int32_t x, std::int32_t y)
{
    return c.getPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.getBuffer().getWidth()) +
                         static_cast<std::size_t>(x)];
}

TEST(Canvas, LogicalCoordinatesRoundToDevicePixels)
{
    BackgroundDrawingCanvas canvas;
    canvas.resize(10, 10);
    canvas.setScale(1.5f);
    EXPECT_EQ(canvas.getBuffer().getWidth(), 15);
    canvas.fillRect({1, 1, 3, 3}, 0xFFFFFFFF);
    // (1, 1, 3, 3) reaches the picture as (2, 2, 5, 5).
    EXPECT_EQ(at(canvas, 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(at(canvas, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(at(canvas, 1, 1), 0u);
    EXPECT_EQ(at(canvas, 5, 5), 0u);

    canvas.setOrigin({3, 3});
    EXPECT_EQ(canvas.getBuffer().getOrigin(), (GP::Point{5, 5}));
    EXPECT_EQ(canvas.getOrigin(), (GP::Point{3, 3}));
}

TEST(Canvas, OnlyANewScaleClearsTheBuffer)
{
    BackgroundDrawingCanvas canvas;
    canvas.resize(4, 4);
    canvas.fill(0xFF123456);
    canvas.setScale(1.0f);
    canvas.resize(4, 4);
    EXPECT_EQ(at(canvas, 3, 3), 0xFF123456u);
    canvas.setScale(2.0f);
    EXPECT_EQ(canvas.getBuffer().getWidth(), 8);
    EXPECT_EQ(at(canvas, 7, 7), 0u);
}

TEST(Canvas, SetPixelAndWriteRectRespectTheirRules)
{
    BackgroundDrawingCanvas canvas;
    canvas.resize(8, 8);
    canvas.setClip({2, 2, 4, 4});
    canvas.setPixel({1, 1}, 0xFFFF0000);
    canvas.setPixel({2, 2}, 0xFFFF0000);
    EXPECT_EQ(at(canvas, 1, 1), 0u) << "outside the clip";
    EXPECT_EQ(at(canvas, 2, 2), 0xFFFF0000u);
    canvas.resetClip();
    canvas.fill(0xFFFFFFFF);
    canvas.writeRect({0, 0, 2, 2}, 0);
    EXPECT_EQ(at(canvas, 1, 1), 0u) << "written, not blended";
    canvas.fillRect({4, 4, 6, 6}, 0);
    EXPECT_EQ(at(canvas, 5, 5), 0xFFFFFFFFu) << "a transparent fill leaves the pixels";
}

TEST(Canvas, ScaledStrokesAreOneUnitWideAndAntiAliased)
{
    BackgroundDrawingCanvas canvas;
    canvas.resize(40, 20);
    canvas.setScale(2.0f);
    // From (10, 5) over 20 units: (20, 10) to (60, 10), two pixels wide.
    canvas.drawHorizontalLine({10, 5}, 20, 0xFF0000FF);
    EXPECT_EQ(at(canvas, 30, 9), 0xFF0000FFu);
    EXPECT_EQ(at(canvas, 30, 10), 0xFF0000FFu);
    EXPECT_EQ(at(canvas, 30, 8), 0u);
    EXPECT_EQ(at(canvas, 30, 11), 0u);
    EXPECT_EQ(at(canvas, 19, 10), 0u) << "butt caps";
    EXPECT_EQ(at(canvas, 60, 10), 0u);

    canvas.drawSmoothLine(0.5f, 0.0f, 10.5f, 8.0f, 0xFFFFFFFF);
    int partial = 0;
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 80; ++x) {
            const std::uint32_t a = at(canvas, x, y) >> 24;
            partial += a > 0 && a < 255;
        }
    }
    EXPECT_GT(partial, 0) << "a slanted line has edge pixels of partial coverage";
}

TEST(Canvas, StrokesAtOtherScalesStayInsideTheClip)
{
    BackgroundDrawingCanvas canvas;
    canvas.resize(40, 40);
    canvas.setScale(1.5f);
    canvas.fill(0xFF101010);
    canvas.setOrigin({4, 4});
    canvas.setClip({2, 2, 10, 10});
    const GP::Rect clip = canvas.getBuffer().getClipRect();
    GP::Rect device = clip;
    device.translate(canvas.getBuffer().getOrigin().x, canvas.getBuffer().getOrigin().y);
    canvas.drawLine({-20, -20}, {60, 60}, 0xFFFF0000, 1);
    canvas.drawVerticalLine({5, -10}, 50, 0xFF00FF00);
    canvas.drawHorizontalLine({-10, 5}, 50, 0xFF0000FF);
    canvas.drawSmoothLine(-5.0f, 30.0f, 30.0f, -5.0f, 0xFFFFFFFF);
    int inside = 0;
    for (std::int32_t y = 0; y < 60; ++y) {
        for (std::int32_t x = 0; x < 60; ++x) {
            const bool in = device.contains(GP::Point{x, y});
            const std::uint32_t p = at(canvas, x, y);
            if (!in) {
                ASSERT_EQ(p, 0xFF101010u) << "pixel " << x << "," << y << " outside the clip " << device.left
                                          << "," << device.top << "-" << device.right << "," << device.bottom;
            }
            inside += in && p != 0xFF101010u;
        }
    }
    EXPECT_GT(inside, 20) << "the lines were drawn inside";
}

TEST(Canvas, FramesAndPicturesAreScaled)
{
    BackgroundDrawingCanvas canvas;
    canvas.resize(10, 10);
    canvas.setScale(2.0f);
    canvas.drawFrame({1, 1, 5, 5}, 0xFF00FF00);
    EXPECT_EQ(at(canvas, 2, 2), 0xFF00FF00u);
    EXPECT_EQ(at(canvas, 9, 9), 0xFF00FF00u);
    EXPECT_EQ(at(canvas, 5, 5), 0u);
    UIA::Picture picture;
    ASSERT_TRUE(picture.resize(2, 2, false));
    picture.fill(0xFFABCDEF);
    canvas.drawPicture({6, 6}, picture, 0, std::nullopt, false);
    EXPECT_EQ(at(canvas, 12, 12), 0xFFABCDEFu);
    EXPECT_EQ(at(canvas, 13, 13), 0xFFABCDEFu);
    EXPECT_EQ(at(canvas, 14, 14), 0u) << "a picture keeps its own pixels";
    canvas.invertRect({0, 0, 1, 1});
    EXPECT_EQ(at(canvas, 0, 0), 0x00FFFFFFu);
}

}  // namespace
}  // namespace VT::VWL::Test
