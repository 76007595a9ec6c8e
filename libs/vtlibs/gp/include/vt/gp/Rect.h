#pragma once
// Integer geometry of every layer. A rectangle's right and bottom are exclusive; it is empty when
// left >= right or top >= bottom, and operations that produce an empty rectangle store all zeros.
#include <cstdint>

namespace VT::GP {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // The rectangle at (x, y) of the given size.
    static constexpr Rect fromSize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        return Rect{x, y, wrapAdd(x, width), wrapAdd(y, height)};
    }

    constexpr bool isEmpty() const { return left >= right || top >= bottom; }
    constexpr std::int32_t width() const { return wrapAdd(right, wrapNeg(left)); }
    constexpr std::int32_t height() const { return wrapAdd(bottom, wrapNeg(top)); }

    constexpr bool contains(Point p) const
    {
        return !isEmpty() && left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }
    // This rectangle is not empty and holds `other`'s edges (`other`'s own emptiness is not looked at).
    constexpr bool contains(const Rect& other) const
    {
        return !isEmpty() && other.left >= left && other.right <= right && other.top >= top &&
               other.bottom <= bottom;
    }
    constexpr bool intersects(const Rect& other) const
    {
        return !isEmpty() && !other.isEmpty() && left < other.right && other.left < right &&
               top < other.bottom && other.top < bottom;
    }
    // In place: the common part, or all zeros when there is none.
    constexpr void intersect(const Rect& other)
    {
        if (intersects(other)) {
            *this = Rect{other.left > left ? other.left : left, other.top > top ? other.top : top,
                         other.right < right ? other.right : right,
                         other.bottom < bottom ? other.bottom : bottom};
        } else {
            *this = Rect{};
        }
    }
    constexpr void translate(std::int32_t dx, std::int32_t dy)
    {
        left = wrapAdd(left, dx);
        right = wrapAdd(right, dx);
        top = wrapAdd(top, dy);
        bottom = wrapAdd(bottom, dy);
    }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    // Two's-complement addition: coordinates near the limits wrap instead of being undefined.
    static constexpr std::int32_t wrapAdd(std::int32_t a, std::int32_t b)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static constexpr std::int32_t wrapNeg(std::int32_t a)
    {
        return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
    }
};

}  // namespace VT::GP
