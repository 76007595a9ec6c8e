// Integer and anti-aliased lines of a picture.
#include <cmath>
#include <cstdint>

#include "common/PictureGeometry.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {

namespace {

using DETAIL::Area;

// Products of a step count and a doubled distance reach 2^65.
__extension__ typedef __int128 Wide;

std::int64_t floorDiv(Wide a, std::int64_t b)
{
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return static_cast<std::int64_t>(q);
}

}  // namespace

void Picture::drawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t colour)
{
    const Area limit = DETAIL::drawingLimit(*this);
    if (limit.empty())
        return;
    // In 64 bits: doubled distances between ints near the limits do not fit in int.
    const std::int64_t adx = 2 * std::llabs(std::int64_t{x1} - x0),
                       ady = 2 * std::llabs(std::int64_t{y1} - y0);
    const std::int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const bool xMajor = adx > ady;
    if (!xMajor && ady == 0)
        return;
    // The walk along the major axis: steps i = 0 .. count - 1, the minor axis moving k(i) times before step
    // i, with k(i) = floor((e0 + (i - 1) majorStep) / minorStep) + 1 in closed form. So the part inside the
    // limit is reached without stepping through the part outside it.
    const std::int64_t majorStep = xMajor ? ady : adx;  // added to the error per step
    const std::int64_t minorStep = xMajor ? adx : ady;  // taken from it per minor move
    const std::int64_t e0 = majorStep - minorStep / 2;
    const std::int64_t count = (xMajor ? adx : ady) / 2;
    const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
    const std::int64_t majorDir = xMajor ? sx : sy, minorDir = xMajor ? sy : sx;
    const std::int64_t lo = xMajor ? limit.left : limit.top, hi = xMajor ? limit.right : limit.bottom;
    const std::int64_t minorLo = xMajor ? limit.top : limit.left,
                       minorHi = xMajor ? limit.bottom : limit.right;
    // Steps whose major coordinate lies in [lo, hi).
    std::int64_t first = majorDir > 0 ? lo - major0 : major0 - (hi - 1);
    std::int64_t last = majorDir > 0 ? hi - 1 - major0 : major0 - lo;
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, count - 1);
    const bool simple = isSimpleBlend();
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t k = floorDiv(Wide{e0} + Wide{i - 1} * majorStep, minorStep) + 1;
        const std::int64_t minor = minor0 + minorDir * k;
        if (minor < minorLo || minor >= minorHi) {
            // The minor axis only moves away once it has passed the far edge.
            if ((minorDir > 0 && minor >= minorHi) || (minorDir < 0 && minor < minorLo))
                break;
            continue;
        }
        const std::int64_t major = major0 + majorDir * i;
        std::uint32_t* p = xMajor
                               ? pixelAt(static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor))
                               : pixelAt(static_cast<std::int32_t>(minor), static_cast<std::int32_t>(major));
        *p = DETAIL::solidColourRule(colour, *p, simple);
    }
}

namespace {

// Cuts the segment to the box (Cohen-Sutherland, in double); false when it misses the box. An end is moved
// onto the edge it lies beyond, so far ends keep the other coordinate's precision.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const Area& box)
{
    const double left = double(box.left), right = double(box.right), top = double(box.top),
                 bottom = double(box.bottom);
    const auto code = [&](double x, double y) {
        return (x < left ? 1 : 0) | (x > right ? 2 : 0) | (y < top ? 4 : 0) | (y > bottom ? 8 : 0);
    };
    for (int round = 0; round < 8; ++round) {
        const int c0 = code(x0, y0), c1 = code(x1, y1);
        if ((c0 | c1) == 0)
            return true;
        if ((c0 & c1) != 0)
            return false;
        const bool first = c0 != 0;
        const int c = first ? c0 : c1;
        double& x = first ? x0 : x1;
        double& y = first ? y0 : y1;
        const double ox = first ? x1 : x0, oy = first ? y1 : y0;
        if (c & 3) {
            const double edge = (c & 1) ? left : right;
            y = oy + (y - oy) * ((edge - ox) / (x - ox));
            x = edge;
        } else {
            const double edge = (c & 4) ? top : bottom;
            x = ox + (x - ox) * ((edge - oy) / (y - oy));
            y = edge;
        }
    }
    return code(x0, y0) == 0 && code(x1, y1) == 0;
}

}  // namespace

void Picture::drawAntialiasedLine(float x0, float y0, float x1, float y1, std::uint32_t colour)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    const Area limit = DETAIL::drawingLimit(*this);
    if (limit.empty())
        return;
    // Ends within farEnd pixels of the picture are used as given, so that the pixels inside are exactly
    // those of the whole line, whatever the clip. A line reaching further is first cut to that box, so that
    // every conversion to an integer below is defined and the walk stays short; its pixels inside are then
    // those of the whole line up to the rounding of its new ends.
    constexpr std::int64_t farEnd = 1 << 12;
    const Area bounds = DETAIL::areaOf(getBounds());
    const Area box{bounds.left - farEnd, bounds.top - farEnd, bounds.right + farEnd, bounds.bottom + farEnd};
    const auto inBox = [&](float x, float y) {
        return x >= float(box.left) && x <= float(box.right) && y >= float(box.top) && y <= float(box.bottom);
    };
    if (!inBox(x0, y0) || !inBox(x1, y1)) {
        double a = x0, b = y0, c = x1, d = y1;
        if (!clipSegment(a, b, c, d, box))
            return;
        x0 = static_cast<float>(a), y0 = static_cast<float>(b), x1 = static_cast<float>(c),
        y1 = static_cast<float>(d);
    }
    if (isClipActive()) {
        const std::int64_t minX = static_cast<std::int64_t>(std::fmin(x0, x1));
        const std::int64_t minY = static_cast<std::int64_t>(std::fmin(y0, y1));
        const std::int64_t endX = minX + static_cast<std::int64_t>(std::fabs(x0 - x1)) + 1;
        const std::int64_t endY = minY + static_cast<std::int64_t>(std::fabs(y0 - y1)) + 1;
        if (DETAIL::intersection(limit, Area{minX, minY, endX, endY}).empty())
            return;
    }
    const std::int64_t alpha = colour >> 24;
    const float af = static_cast<float>(alpha);
    std::int64_t g = static_cast<std::int64_t>((x1 - x0) * af);
    std::int64_t h = static_cast<std::int64_t>((y1 - y0) * af);
    const bool steep = std::llabs(g) < std::llabs(h);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(g, h);
    }
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        g = -g;
        h = -h;
    }
    if (g == 0)
        return;
    const std::int64_t D = g;
    const auto f = [D](std::int64_t m) { return ((m % D) + D) % D; };
    const auto q = [D](std::int64_t m) { return m / D; };
    const auto S = [&](std::int64_t a, std::int64_t m) { return (a * (D - f(m))) / D; };
    const auto W = [&](std::int64_t a, std::int64_t m) { return (a * f(m)) / D; };
    const std::uint32_t rgb = colour & 0xFFFFFFu;
    const auto plot = [&](std::int64_t u, std::int64_t v, std::int64_t a) {
        const std::int64_t px = steep ? v : u, py = steep ? u : v;
        if (DETAIL::drawingLimit(*this).contains(px, py))
            setPixelClipped(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py),
                            static_cast<std::uint32_t>(a) << 24 | rgb);
    };
    const float gf = static_cast<float>(g), hf = static_cast<float>(h);
    const std::int64_t i = static_cast<std::int64_t>(x0 + 0.5f);
    std::int64_t m = static_cast<std::int64_t>((static_cast<float>(i) - x0) * hf + gf * y0);
    const std::int64_t t = static_cast<std::int64_t>(gf * (x0 + 0.5f));
    plot(i, q(m), S(S(alpha, m), t));
    plot(i, q(m) + 1, S(W(alpha, m), t));
    const std::int64_t e = static_cast<std::int64_t>(x1 + 0.5f);
    const std::int64_t c = static_cast<std::int64_t>((static_cast<float>(e) - x1) * hf + gf * y1);
    const std::int64_t u = static_cast<std::int64_t>((x1 + 0.5f) * gf);
    plot(e, q(c), W(S(alpha, c), u));
    plot(e, q(c) + 1, W(W(alpha, c), u));
    m += h;
    for (std::int64_t x = i + 1; x < e; ++x) {
        plot(x, q(m), S(alpha, m));
        plot(x, q(m) + 1, W(alpha, m));
        m += h;
    }
}

}  // namespace VT::UIA
