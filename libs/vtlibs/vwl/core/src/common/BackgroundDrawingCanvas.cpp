#include "vt/vwl/BackgroundDrawingCanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vt/uia/Font.h"
#include "vt/uia/PictureCombiner.h"
#include "vt/vwl/LazyPicture.h"

namespace VT::VWL {

namespace {

std::int32_t roundToInt(float v)
{
    // lroundf is undefined past long's range; a stylesheet value may be anything.
    if (!(v > -2147483520.0f))
        return std::numeric_limits<std::int32_t>::min();
    if (!(v < 2147483520.0f))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::lroundf(v));
}

// The simple-blend option of the library's pictures; off in this system.
constexpr bool simpleBlendOption = false;

}  // namespace

BackgroundDrawingCanvas::BGDrawBuffer::~BGDrawBuffer() = default;

BackgroundDrawingCanvas::BackgroundDrawingCanvas() : m_buffer(std::make_unique<BGDrawBuffer>())
{
    m_buffer->setSimpleBlend(simpleBlendOption);
}

BackgroundDrawingCanvas::~BackgroundDrawingCanvas() = default;

std::int32_t BackgroundDrawingCanvas::scaled(std::int32_t v) const
{
    return m_scale == 1.0f ? v : roundToInt(static_cast<float>(v) * m_scale);
}

GP::Point BackgroundDrawingCanvas::scaled(GP::Point p) const { return {scaled(p.x), scaled(p.y)}; }

GP::Rect BackgroundDrawingCanvas::scaled(const GP::Rect& r) const
{
    return {scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom)};
}

void BackgroundDrawingCanvas::setHasTransparency(bool transparent)
{
    m_buffer->setHasTransparency(transparent);
}

void BackgroundDrawingCanvas::resetClip() { m_buffer->removeClip(); }

void BackgroundDrawingCanvas::setClip(const GP::Rect& rect) { m_buffer->setClipRect(scaled(rect)); }

void BackgroundDrawingCanvas::resetOrigin()
{
    m_origin = {};
    m_buffer->setOrigin({});
}

void BackgroundDrawingCanvas::setOrigin(GP::Point origin)
{
    m_origin = scaled(origin);
    m_buffer->setOrigin(m_origin);
}

GP::Point BackgroundDrawingCanvas::getOrigin() const
{
    if (m_scale == 1.0f)
        return m_origin;
    return {roundToInt(static_cast<float>(m_origin.x) / m_scale),
            roundToInt(static_cast<float>(m_origin.y) / m_scale)};
}

void BackgroundDrawingCanvas::reallocate()
{
    const std::int32_t w = std::max(0, scaled(m_width));
    const std::int32_t h = std::max(0, scaled(m_height));
    m_buffer->resize(w, h, true);
    m_origin = {};
    m_buffer->fill(0);
}

void BackgroundDrawingCanvas::resize(std::int32_t width, std::int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    reallocate();
}

void BackgroundDrawingCanvas::setScale(float scale)
{
    if (scale == m_scale || !(scale > 0.0f) || !std::isfinite(scale))
        return;
    m_scale = scale;
    reallocate();
}

void BackgroundDrawingCanvas::fill(std::uint32_t pixel) { m_buffer->fill(pixel); }

void BackgroundDrawingCanvas::setPixel(GP::Point point, std::uint32_t colour)
{
    const GP::Point p = scaled(point);
    m_buffer->setPixelClipped(p.x, p.y, colour);
}

void BackgroundDrawingCanvas::drawLine(GP::Point from, GP::Point to, std::uint32_t colour, std::int32_t)
{
    const GP::Point a = scaled(from);
    const GP::Point b = scaled(to);
    if (m_scale == 1.0f)
        m_buffer->drawLine(a.x, a.y, b.x, b.y, colour);
    else
        strokeLine(a.x, a.y, b.x, b.y, colour);
}

void BackgroundDrawingCanvas::drawVerticalLine(GP::Point from, std::int32_t length, std::uint32_t colour)
{
    if (m_scale == 1.0f) {
        m_buffer->drawVerticalLine(from.x, from.y, length, colour);
        return;
    }
    const GP::Point a = scaled(from);
    const std::int32_t n = roundToInt(static_cast<float>(length) * m_scale);
    strokeLine(a.x, a.y, a.x, static_cast<double>(a.y) + n, colour);
}

void BackgroundDrawingCanvas::drawHorizontalLine(GP::Point from, std::int32_t length, std::uint32_t colour)
{
    if (m_scale == 1.0f) {
        m_buffer->drawHorizontalLine(from.x, from.y, length, colour);
        return;
    }
    const GP::Point a = scaled(from);
    const std::int32_t n = roundToInt(static_cast<float>(length) * m_scale);
    strokeLine(a.x, a.y, static_cast<double>(a.x) + n, a.y, colour);
}

void BackgroundDrawingCanvas::drawSmoothLine(float x1, float y1, float x2, float y2, std::uint32_t colour)
{
    if (m_scale == 1.0f) {
        m_buffer->drawAntialiasedLine(x1, y1, x2, y2, colour);
        return;
    }
    const float c[4] = {x1 * m_scale, y1 * m_scale, x2 * m_scale, y2 * m_scale};
    for (float v : c) {
        if (!std::isfinite(v))
            return;
    }
    strokeLine(std::trunc(c[0]), std::trunc(c[1]), std::trunc(c[2]), std::trunc(c[3]), colour);
}

void BackgroundDrawingCanvas::drawFrame(const GP::Rect& rect, std::uint32_t colour)
{
    const GP::Rect r = scaled(rect);
    m_buffer->drawRectangleFrame(r.left, r.top, r.width(), r.height(), colour);
}

void BackgroundDrawingCanvas::fillRect(const GP::Rect& rect, std::uint32_t colour)
{
    const GP::Rect r = scaled(rect);
    m_buffer->fillRect(r.left, r.top, r.width(), r.height(), colour);
}

void BackgroundDrawingCanvas::writeRect(const GP::Rect& rect, std::uint32_t value)
{
    // Kept inside the buffer even though the pane's clear step never reaches outside it.
    GP::Rect r = scaled(rect);
    r.intersect(m_buffer->getBounds());
    if (!r.isEmpty())
        m_buffer->writeRect(r, value);
}

void BackgroundDrawingCanvas::invertRect(const GP::Rect& rect)
{
    GP::Rect r = scaled(rect);
    if (!m_buffer->clipRect(r, nullptr, nullptr))
        return;
    m_buffer->invertRect(r.left, r.top, r.width(), r.height());
}

void BackgroundDrawingCanvas::drawPicture(GP::Point at, const UIA::Picture& picture, std::int32_t frame,
                                          const std::optional<GP::Rect>& source, bool blend)
{
    const GP::Point p = scaled(at);
    const std::optional<GP::Rect> s = source ? std::optional<GP::Rect>(scaled(*source)) : std::nullopt;
    if (blend)
        m_buffer->blendPicture(p.x, p.y, picture, frame, s);
    else
        m_buffer->copyPicture(p.x, p.y, picture, frame, s);
}

void BackgroundDrawingCanvas::drawLazyPicture(GP::Point at, const LazyPicture& picture, std::int32_t frame,
                                              const std::optional<GP::Rect>& source, bool blend)
{
    const UIA::Picture* bitmap = picture.getPicture(m_scale);
    if (bitmap == nullptr)
        return;
    const GP::Point p = scaled(at);
    if (blend)
        m_buffer->blendPicture(p.x, p.y, *bitmap, frame, source);
    else
        m_buffer->copyPicture(p.x, p.y, *bitmap, frame, source);
}

void BackgroundDrawingCanvas::drawPictureNineSlice(const GP::Rect& rect, const UIA::Picture& picture,
                                                   std::int32_t frame, const std::optional<GP::Rect>& source,
                                                   bool blend)
{
    const GP::Rect r = scaled(rect);
    const std::optional<GP::Rect> s = source ? std::optional<GP::Rect>(scaled(*source)) : std::nullopt;
    if (blend)
        m_buffer->blendPictureNineSlice(r, picture, frame, s);
    else
        m_buffer->copyPictureNineSlice(r, picture, frame, s);
}

void BackgroundDrawingCanvas::drawLazyPictureNineSlice(const GP::Rect& rect, const LazyPicture& picture,
                                                       std::int32_t frame,
                                                       const std::optional<GP::Rect>& source, bool blend)
{
    const UIA::Picture* bitmap = picture.getPicture(m_scale);
    if (bitmap == nullptr)
        return;
    const GP::Rect r = scaled(rect);
    if (blend)
        m_buffer->blendPictureNineSlice(r, *bitmap, frame, source);
    else
        m_buffer->copyPictureNineSlice(r, *bitmap, frame, source);
}

void BackgroundDrawingCanvas::dyePicture(const GP::Rect& rect, std::uint32_t colour, const UIA::Picture& mask,
                                         std::int32_t frame, const std::optional<GP::Rect>& source)
{
    const GP::Rect r = scaled(rect);
    const std::optional<GP::Rect> s = source ? std::optional<GP::Rect>(scaled(*source)) : std::nullopt;
    UIA::PictureCombiner<UIA::PictureCombinerFunctors::DyeUsingAlphaMask> dye(*m_buffer, &colour);
    dye.drawNineSlice(r, mask, frame, s);
}

void BackgroundDrawingCanvas::dyeLazyPicture(const GP::Rect& rect, std::uint32_t colour,
                                             const LazyPicture& mask, std::int32_t frame,
                                             const std::optional<GP::Rect>& source)
{
    const UIA::Picture* bitmap = mask.getPicture(m_scale);
    if (bitmap == nullptr)
        return;
    UIA::PictureCombiner<UIA::PictureCombinerFunctors::DyeUsingAlphaMask> dye(*m_buffer, &colour);
    dye.drawNineSlice(scaled(rect), *bitmap, frame, source);
}

void BackgroundDrawingCanvas::drawText(const std::string& text, const GP::Rect& rect, UIA::Font& font,
                                       std::uint32_t colour, std::uint32_t flags, bool rotated)
{
    font.setScale(m_scale);
    const GP::Rect r = scaled(rect);
    if (rotated) {
        drawRotatedText(text, r, font, colour, flags);
        return;
    }
    font.drawText(*m_buffer, r, text.data(), static_cast<std::ptrdiff_t>(text.size()), colour, flags, 0);
}

void BackgroundDrawingCanvas::drawRotatedText(const std::string& text, const GP::Rect& deviceRect,
                                              UIA::Font& font, std::uint32_t colour, std::uint32_t flags)
{
    // Text that reads upwards: the area is copied turned a quarter clockwise into the scratch
    // picture, drawn in there with the flags of the turned axes, and copied back turned back.
    GP::Rect r = deviceRect;
    if (!m_buffer->clipRect(r, nullptr, nullptr))
        return;
    const std::int32_t w = r.width(), h = r.height();
    if (!m_scratch)
        m_scratch = std::make_unique<UIA::Picture>();
    if (!m_scratch->resize(h, w, false))
        return;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x)
            *m_scratch->pixelAt(h - 1 - y, x) = *m_buffer->pixelAt(r.left + x, r.top + y);
    }
    // The flags of the two axes exchanged: along the text stays along the text.
    std::uint32_t turned = 0;
    if (flags & UIA::Font::alignLeft)
        turned |= UIA::Font::alignTop;
    else if (flags & UIA::Font::alignRight)
        turned |= UIA::Font::alignBottom;
    if (flags & UIA::Font::alignTop)
        turned |= UIA::Font::alignLeft;
    else if (flags & UIA::Font::alignBottom)
        turned |= UIA::Font::alignRight;
    font.drawText(*m_scratch, GP::Rect{0, 0, h, w}, text.data(), static_cast<std::ptrdiff_t>(text.size()),
                  colour, turned, 0);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x)
            *m_buffer->pixelAt(r.left + x, r.top + y) = *m_scratch->pixelAt(h - 1 - y, x);
    }
}

}  // namespace VT::VWL
