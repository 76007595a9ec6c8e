#pragma once
// Rectangles in 64 bits for the drawing code: coordinates near the limits of int neither wrap nor reach
// outside a picture.
#include <algorithm>
#include <cstdint>

#include "vt/gp/Rect.h"

namespace VT::UIA {
class Picture;
}

namespace VT::UIA::DETAIL {

struct Area {
    std::int64_t left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
    bool contains(std::int64_t x, std::int64_t y) const
    {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend bool operator==(const Area&, const Area&) = default;
};

inline Area areaOf(const GP::Rect& r) { return Area{r.left, r.top, r.right, r.bottom}; }

inline Area intersection(const Area& a, const Area& b)
{
    return Area{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Where drawing into the picture may go: the active clip, or the whole picture without one.
Area drawingLimit(const Picture& picture);

// The solid-colour rule for one pixel (colour alpha 0 included, as blendPixel and the lines apply it).
std::uint32_t solidColourRule(std::uint32_t colour, std::uint32_t pixel, bool simpleBlend);

}  // namespace VT::UIA::DETAIL
