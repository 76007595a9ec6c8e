#pragma once
// Small pictures for the tests: built from a function of the pixel position, compared pixel by pixel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "vt/uia/Picture.h"

namespace VT::UIA::test {

using PixelFunction = std::function<std::uint32_t(std::int32_t x, std::int32_t y)>;

// A width x height picture whose pixel (x, y) of the buffer is f(x, y).
std::unique_ptr<Picture> makePicture(std::int32_t width, std::int32_t height, const PixelFunction& f);
std::unique_ptr<Picture> makeFilled(std::int32_t width, std::int32_t height, std::uint32_t pixel);

// Buffer pixel (x, y), ignoring origin and clip.
std::uint32_t bufferPixel(const Picture& picture, std::int32_t x, std::int32_t y);
void setBufferPixel(Picture& picture, std::int32_t x, std::int32_t y, std::uint32_t pixel);

// A distinct, deterministic pixel for every position, with every alpha from 0 to 255 appearing.
std::uint32_t patternPixel(std::int32_t x, std::int32_t y, std::uint32_t seed = 0);

// The first buffer pixel where the two pictures differ, as text, or empty when they are equal (sizes too).
std::string firstDifference(const Picture& a, const Picture& b);

}  // namespace VT::UIA::test
