#include "support/PictureFixtures.h"

#include <cstdio>

namespace VT::UIA::test {

std::unique_ptr<Picture> makePicture(std::int32_t width, std::int32_t height, const PixelFunction& f)
{
    auto picture = std::make_unique<Picture>();
    if (!picture->resize(width, height, true))
        return nullptr;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            setBufferPixel(*picture, x, y, f(x, y));
    return picture;
}

std::unique_ptr<Picture> makeFilled(std::int32_t width, std::int32_t height, std::uint32_t pixel)
{
    return makePicture(width, height, [pixel](std::int32_t, std::int32_t) { return pixel; });
}

std::uint32_t bufferPixel(const Picture& picture, std::int32_t x, std::int32_t y)
{
    return picture.getPixels()[std::ptrdiff_t{y} * picture.getWidth() + x];
}

void setBufferPixel(Picture& picture, std::int32_t x, std::int32_t y, std::uint32_t pixel)
{
    picture.getPixels()[std::ptrdiff_t{y} * picture.getWidth() + x] = pixel;
}

std::uint32_t patternPixel(std::int32_t x, std::int32_t y, std::uint32_t seed)
{
    std::uint32_t v = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                      static_cast<std::uint32_t>(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}

std::string firstDifference(const Picture& a, const Picture& b)
{
    char text[160];
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) {
        std::snprintf(text, sizeof text, "sizes %dx%d and %dx%d", a.getWidth(), a.getHeight(), b.getWidth(),
                      b.getHeight());
        return text;
    }
    for (std::int32_t y = 0; y < a.getHeight(); ++y) {
        for (std::int32_t x = 0; x < a.getWidth(); ++x) {
            const std::uint32_t pa = bufferPixel(a, x, y);
            const std::uint32_t pb = bufferPixel(b, x, y);
            if (pa != pb) {
                std::snprintf(text, sizeof text, "pixel (%d, %d): %08X and %08X", x, y, pa, pb);
                return text;
            }
        }
    }
    return {};
}

}  // namespace VT::UIA::test
