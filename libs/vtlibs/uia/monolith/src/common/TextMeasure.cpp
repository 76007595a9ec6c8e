// Measuring UTF-8 text with a font: advances, line widths, alignment, fitting and shortening.
#include <cstring>

#include "TextDecoding.h"
#include "vt/gp/TextShortener.h"
#include "vt/uia/Font.h"

namespace VT::UIA {

namespace DETAIL {

std::string withReplacements(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char* start = p;
        const std::uint32_t c = decodeUtf8(p, end);
        if (c == replacementCharacter &&
            !(p - start == 3 && start[0] == 0xEF && start[1] == 0xBF && start[2] == 0xBD))
            out.append("\xEF\xBF\xBD");
        else
            out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    }
    return out;
}

}  // namespace DETAIL

namespace {

// Without a face for the scale every code point advances 0, as it does without a glyph.
std::int32_t advanceOf(DETAIL::FTRenderCache* face, std::uint32_t codePoint)
{
    const GlyphEntry* glyph = face != nullptr ? face->getGlyph(codePoint) : nullptr;
    return glyph != nullptr ? glyph->roundedAdvance() : 0;
}

}  // namespace

std::int32_t Font::getCharAdvance(std::uint32_t codePoint) const { return advanceOf(m_current, codePoint); }

std::int32_t Font::getTextWidth(const char* text, std::ptrdiff_t length) const
{
    if (text == nullptr)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = DETAIL::textEnd(text, length);
    std::int32_t width = 0;
    while (p < end) {
        const std::uint32_t c = DETAIL::decodeUtf8(p, end);
        if (c == 0 || c == '\n')
            break;
        width += advanceOf(m_current, c);
    }
    return width;
}

std::int32_t Font::getMaxLineWidth(const std::string& text) const
{
    std::int32_t widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        const std::int32_t w = getTextWidth(text.data() + start, static_cast<std::ptrdiff_t>(stop - start));
        if (w > widest)
            widest = w;
        start = stop + 1;
    }
    return widest;
}

std::int32_t Font::getAlignmentOffset(const char* text, std::uint32_t flags, std::int32_t width) const
{
    if ((flags & alignLeft) != 0 || text == nullptr)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = DETAIL::textEnd(text, -1);
    std::int32_t sum = 0;
    while (p < end) {
        const std::uint32_t c = DETAIL::decodeUtf8(p, end);
        if (c == '\n')
            break;
        sum += advanceOf(m_current, c);
        if (sum >= width)
            return 0;
    }
    if (sum >= width)
        return 0;
    if ((flags & alignRight) != 0)
        return width - sum;
    return (width - sum + 1) / 2;
}

std::size_t Font::getFittingLength(const char* text, std::int32_t width, std::int32_t mode) const
{
    if (width <= 0 || text == nullptr)
        return 0;
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = DETAIL::textEnd(text, -1);
    const unsigned char* p = begin;
    std::int32_t before = 0;
    while (p < end) {
        const unsigned char* at = p;
        const std::uint32_t c = DETAIL::decodeUtf8(p, end);
        if (c == '\n')
            return static_cast<std::size_t>(at - begin);
        const std::int32_t after = before + advanceOf(m_current, c);
        if (after <= width) {
            before = after;
            continue;
        }
        const bool take = mode == fitCeiling || (mode == fitNearest && after - width < width - before);
        return static_cast<std::size_t>((take ? p : at) - begin);
    }
    return static_cast<std::size_t>(p - begin);
}

std::string Font::elideText(const GP::TextShortener& shortener, const std::string& text,
                            std::int32_t maxWidth) const
{
    // The shortener walks code points by the strict rules, which refuse broken sequences.
    const std::string clean = DETAIL::withReplacements(text);
    return shortener.shorten(
        clean, [this](const char* t) { return getTextWidth(t, -1); },
        [this](const char* t, std::int32_t w) { return getFittingLength(t, w, fitFloor); }, maxWidth);
}

}  // namespace VT::UIA
