// Solid-colour spans, rectangles and whole-area operations of a picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/CompositeKernels.h"
#include "common/PictureGeometry.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {

namespace {

#include "common/PixelRules.inc"

}  // namespace

std::uint32_t detail::solidColourRule(std::uint32_t colour, std::uint32_t pixel, bool simpleBlend)
{
    const std::uint32_t a = colour >> 24;
    if (a == 255)
        return colour;
    if (simpleBlend)
        return a == 0 ? pixel : simpleColourRule(colour, pixel);
    return overPixelRule(colour, pixel);
}

detail::Area detail::drawingLimit(const Picture& picture)
{
    return areaOf(picture.isClipActive() ? picture.getClipRect() : picture.getBounds());
}

namespace {

// The rectangle (x, y, w, h) cut to the clip, or to the bounds without one; empty when w or h is not
// positive.
detail::Area limitedRect(const Picture& p, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    if (w <= 0 || h <= 0)
        return detail::Area{0, 0, 0, 0};
    return detail::intersection(detail::Area{x, y, x + w, y + h}, detail::drawingLimit(p));
}

}  // namespace

void Picture::blendPixel(std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    // Not limited by the clip; still never outside the buffer.
    if (!detail::areaOf(getBounds()).contains(x, y))
        return;
    std::uint32_t* p = pixelAt(x, y);
    *p = detail::solidColourRule(colour, *p, isSimpleBlend());
}

void Picture::setPixelClipped(std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    if (detail::drawingLimit(*this).contains(x, y)) {
        std::uint32_t* p = pixelAt(x, y);
        *p = detail::solidColourRule(colour, *p, isSimpleBlend());
    }
}

namespace {

// The solid-colour rule over a block inside the buffer, a colour of alpha 0 skipped.
void fillBlock(Picture& p, const detail::Area& a, std::uint32_t colour)
{
    if (a.empty() || (colour >> 24) == 0)
        return;
    const auto x = static_cast<std::int32_t>(a.left), y = static_cast<std::int32_t>(a.top);
    auto w = static_cast<std::int32_t>(a.right - a.left), h = static_cast<std::int32_t>(a.bottom - a.top);
    std::ptrdiff_t stride = p.getWidth();
    // A single row, or rows as wide as the picture, are one run of pixels.
    if (h > 1 && w == p.getWidth()) {
        w *= h;
        h = 1;
    }
    std::uint32_t* first = p.pixelAt(x, y);
    const detail::BlockJob job{first, stride, nullptr, 0, w, h};
    const detail::CompositeKernels& kernels = detail::activeCompositeKernels();
    if ((colour >> 24) == 255) {
        kernels.fillOpaque(job, colour);
        return;
    }
    if (p.isSimpleBlend())
        kernels.fillSimple(job, colour);
    else
        kernels.fillOver(job, colour);
}

}  // namespace

void Picture::drawHorizontalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour)
{
    fillBlock(*this, limitedRect(*this, x, y, length, 1), colour);
}

void Picture::drawVerticalLine(std::int32_t x, std::int32_t y, std::int32_t length, std::uint32_t colour)
{
    fillBlock(*this, limitedRect(*this, x, y, 1, length), colour);
}

void Picture::fillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour)
{
    fillBlock(*this, limitedRect(*this, x, y, w, h), colour);
}

void Picture::drawRectangleFrame(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                 std::uint32_t colour)
{
    if (w <= 0 || h <= 0)
        return;
    const detail::Area whole{x, y, std::int64_t{x} + w, std::int64_t{y} + h};
    const detail::Area cut = detail::intersection(whole, detail::drawingLimit(*this));
    if (cut.empty())
        return;
    const auto span = [&](std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
        fillBlock(*this, detail::Area{l, t, r, b}, colour);
    };
    const std::int64_t l = cut.left, t = cut.top, r = cut.right, b = cut.bottom;
    if (cut == whole) {
        span(l, t, r, t + 1);
        if (h > 1)
            span(l, b - 1, r, b);
        if (h > 2) {
            span(l, t + 1, l + 1, b - 1);
            span(r - 1, t + 1, r, b - 1);
        }
        return;
    }
    // Only the edges that clipping left in place are drawn.
    std::int64_t rows = 0;
    if (t == whole.top) {
        span(l, t, r, t + 1);
        rows = 1;
        if (b - t <= 1)
            return;
    }
    const std::int64_t k = rows;
    if (b == whole.bottom) {
        span(l, b - 1, r, b);
        ++rows;
    }
    const std::int64_t n = b - t - rows;
    if (n > 0) {
        if (l == whole.left)
            span(l, t + k, l + 1, t + k + n);
        if (r == whole.right)
            span(r - 1, t + k, r, t + k + n);
    }
}

void Picture::fill(std::uint32_t value)
{
    if (m_pixels != nullptr)
        std::fill_n(m_pixels, std::ptrdiff_t{m_width} * m_height, value);
}

void Picture::writeRect(const GP::Rect& rect, std::uint32_t value)
{
    // Not clipped, but kept inside the buffer.
    const detail::Area a = detail::intersection(detail::areaOf(rect), detail::areaOf(getBounds()));
    for (std::int64_t y = a.top; y < a.bottom && a.left < a.right; ++y)
        std::fill_n(pixelAt(static_cast<std::int32_t>(a.left), static_cast<std::int32_t>(y)),
                    a.right - a.left, value);
}

void Picture::invertRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    const detail::Area a = limitedRect(*this, x, y, w, h);
    for (std::int64_t row = a.top; row < a.bottom && a.left < a.right; ++row) {
        std::uint32_t* p = pixelAt(static_cast<std::int32_t>(a.left), static_cast<std::int32_t>(row));
        for (std::int64_t i = 0; i < a.right - a.left; ++i)
            p[i] ^= 0xFFFFFFu;
    }
}

void Picture::flipVertical()
{
    if (m_pixels == nullptr || m_height < 2 || m_width < 1)
        return;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(m_width));
    const std::size_t bytes = row.size() * 4;
    for (std::int32_t i = 0; i < m_height / 2; ++i) {
        std::uint32_t* a = m_pixels + std::ptrdiff_t{i} * m_width;
        std::uint32_t* b = m_pixels + std::ptrdiff_t{m_height - 1 - i} * m_width;
        std::memcpy(row.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, row.data(), bytes);
    }
}

}  // namespace VT::UIA
