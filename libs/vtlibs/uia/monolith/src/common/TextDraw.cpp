// Drawing UTF-8 text into pictures, line by line, glyph after glyph.
#include <algorithm>

#include "TextDecoding.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureClipScope.h"

namespace VT::UIA {
namespace {

// The sum of a line's advances, stopping once it reaches `width`.
std::int64_t lineWidth(DETAIL::FTRenderCache& face, const unsigned char* p, const unsigned char* end,
                       std::int64_t width)
{
    std::int64_t sum = 0;
    while (p < end && sum < width) {
        if (const GlyphEntry* g = face.getGlyph(DETAIL::decodeUtf8(p, end)))
            sum += g->roundedAdvance();
    }
    return sum;
}

// Where the line that starts at p ends: its '\n', a 0 or the end. Neither byte ever continues a
// sequence, so the decoder would stop at the same place.
const unsigned char* lineEnd(const unsigned char* p, const unsigned char* end)
{
    while (p < end && *p != '\n' && *p != 0)
        ++p;
    return p;
}

}  // namespace

void Font::drawText(Picture& picture, const GP::Rect& rect, const char* text, std::ptrdiff_t length,
                    std::uint32_t colour, std::uint32_t flags, std::int32_t lineSpacing) const
{
    if (m_sizedFaces.empty() || m_current == nullptr || text == nullptr || length == 0 || text[0] == 0)
        return;
    const std::int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    if (right - left <= 0 || bottom - top <= 0)
        return;
    PictureClipScope clip(picture, rect);
    DETAIL::FTRenderCache& face = *m_current;

    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = DETAIL::textEnd(text, length);
    const std::int64_t breaks = std::count(p, end, static_cast<unsigned char>('\n'));
    const std::int64_t lineHeight = face.getLineHeight();
    const std::int64_t ascent = face.getAscent();
    const std::int64_t block = lineHeight * (breaks + 1) + std::int64_t{lineSpacing} * breaks;
    std::int64_t baseline;
    if ((flags & alignBottom) != 0)
        baseline = bottom - block + ascent;
    else if ((flags & alignTop) != 0)
        baseline = top + ascent;
    else
        baseline = top + ascent + (bottom - top - block) / 2;

    const std::int64_t width = right - left;
    while (baseline <= bottom) {
        const unsigned char* stop = lineEnd(p, end);
        if (baseline + lineHeight >= top) {
            std::int64_t x = left;
            if ((flags & alignLeft) == 0) {
                const std::int64_t sum = lineWidth(face, p, stop, width);
                if (sum < width)
                    x += (flags & alignRight) != 0 ? width - sum : (width - sum + 1) / 2;
            }
            for (const unsigned char* q = p; q < stop && x < right;) {
                if (const GlyphEntry* g = face.getGlyph(DETAIL::decodeUtf8(q, stop))) {
                    drawGlyph(picture, static_cast<std::int32_t>(x), static_cast<std::int32_t>(baseline), *g,
                              colour);
                    x += g->roundedAdvance();
                }
            }
        }
        if (stop == end || *stop == 0)
            return;
        p = stop + 1;
        baseline += lineHeight + lineSpacing;
    }
}

void Font::drawGlyph(Picture& picture, std::int32_t x, std::int32_t y, const GlyphEntry& glyph,
                     std::uint32_t colour) const
{
    if (m_underline && m_current != nullptr) {
        picture.fillRect(x, y - m_current->getUnderlinePosition(), glyph.roundedAdvance(),
                         m_current->getUnderlineThickness(), colour);
    }
    const std::uint32_t alpha = colour >> 24;
    if (alpha == 0 || glyph.width <= 0 || glyph.rows <= 0)
        return;
    const GP::Rect limit = picture.isClipActive() ? picture.getClipRect() : picture.getBounds();
    const std::int64_t x0 = std::int64_t{x} + glyph.bitmapLeft;
    const std::int64_t y0 = std::int64_t{y} - glyph.bitmapTop;
    const std::int64_t colStart = std::max<std::int64_t>(x0, limit.left);
    const std::int64_t colEnd = std::min<std::int64_t>(x0 + glyph.width, limit.right);
    const std::int64_t rowStart = std::max<std::int64_t>(y0, limit.top);
    const std::int64_t rowEnd = std::min<std::int64_t>(y0 + glyph.rows, limit.bottom);
    if (colStart >= colEnd || rowStart >= rowEnd)
        return;

    const std::uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    for (std::int64_t row = rowStart; row < rowEnd; ++row) {
        const std::uint8_t* coverage = glyph.coverage.data() + (row - y0) * glyph.pitch + (colStart - x0);
        std::uint32_t* pixel =
            picture.pixelAt(static_cast<std::int32_t>(colStart), static_cast<std::int32_t>(row));
        for (std::int64_t n = colEnd - colStart; n > 0; --n, ++coverage, ++pixel) {
            const std::uint32_t u = *coverage * alpha / 255;
            if (u == 0)
                continue;
            // The coverage weighs the colour by u / 256 at most: full colour is never reached.
            const std::uint32_t p = *pixel;
            const std::uint32_t keep = 256 - u;
            const std::uint32_t b = (blue * u + (p & 0xFF) * keep) >> 8;
            const std::uint32_t g = (green * u + ((p >> 8) & 0xFF) * keep) >> 8;
            const std::uint32_t r = (red * u + ((p >> 16) & 0xFF) * keep) >> 8;
            const std::uint32_t a = std::min<std::uint32_t>((p >> 24) + u, 255);
            *pixel = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace VT::UIA
