#include "vt/vwl/MultilineLabel.h"

#include <algorithm>
#include <cmath>

#include "vt/uia/Font.h"
#include "vt/vwl/Canvas.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/Property.h"

namespace VT::VWL {

namespace {

const vt::symbol multilineTextClass("MultilineText");
const vt::symbol multilineLabelClass("MultilineLabel");

// The length of the well-formed UTF-8 sequence at p, or 0 when it is broken (a stray continuation
// byte, a missing one, an over-long form, a surrogate or a value past U+10FFFF).
std::size_t sequenceLength(const unsigned char* p, const unsigned char* end, std::uint32_t* codePoint)
{
    const unsigned char lead = *p;
    std::size_t n = 0;
    std::uint32_t c = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0)
        n = 2, c = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        n = 3, c = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        n = 4, c = lead & 0x07;
    else
        return 0;
    if (static_cast<std::size_t>(end - p) < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *codePoint = c;
    return n;
}

bool isBreakAfter(std::uint32_t c)
{
    return c == ',' || c == '-' || c == '.' || c == '/' || c == ':' || c == ';' || c == '\\';
}

std::int32_t toLogical(std::int32_t pixels, float scale)
{
    return static_cast<std::int32_t>(std::lroundf(static_cast<float>(pixels) / scale));
}

}  // namespace

namespace DETAIL {

vt::symbol MultilineText::getClass() const { return multilineTextClass; }

void MultilineText::setText(const std::string& text)
{
    if (text == m_text)
        return;
    // Cleaned once here, so that wrapping and drawing never meet a broken sequence.
    std::string clean;
    clean.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        if (*p < 0x20 && *p != '\n') {
            ++p;
            continue;
        }
        std::uint32_t c = 0;
        const std::size_t n = sequenceLength(p, end, &c);
        if (n == 0) {
            clean += "\xEF\xBF\xBD";
            // One replacement for the lead byte and the continuation bytes that follow it.
            ++p;
            while (p < end && (*p & 0xC0) == 0x80)
                ++p;
            continue;
        }
        clean.append(reinterpret_cast<const char*>(p), n);
        p += n;
    }
    if (clean == m_text)
        return;
    m_text = std::move(clean);
    wrap();
}

std::string MultilineText::line(std::size_t i) const
{
    if (i + 1 >= m_lineStarts.size())
        return std::string();
    return m_text.substr(m_lineStarts[i], m_lineStarts[i + 1] - m_lineStarts[i]);
}

std::int32_t MultilineText::lineHeight() const
{
    UIA::Font* font = m_drawer.getFont(*this);
    return font ? toLogical(font->getLineHeight(), getScale()) : 0;
}

void MultilineText::wrap()
{
    if (getPane() == nullptr)
        return;
    m_lineStarts.assign(1, 0);
    std::size_t breakPoint = 0;
    const std::int32_t available = getSize().width - getMargins().right - getMargins().left;
    UIA::Font* font = m_drawer.getFont(*this);
    const float scale = getScale();
    const auto* text = reinterpret_cast<const unsigned char*>(m_text.data());
    const std::size_t size = m_text.size();
    for (std::size_t p = 0; p < size;) {
        std::uint32_t c = 0;
        std::size_t n = sequenceLength(text + p, text + size, &c);
        if (n == 0)
            n = 1, c = 0xFFFD;  // setText cleaned the text; kept safe all the same
        const std::size_t next = p + n;
        if (c == '\n') {
            m_lineStarts.push_back(next);
            breakPoint = next;
        } else {
            const std::size_t start = m_lineStarts.back();
            const std::int32_t w =
                (font && start < next)
                    ? toLogical(font->getTextWidth(m_text.data() + start,
                                                   static_cast<std::ptrdiff_t>(next - start)),
                                scale)
                    : 0;
            if (w > available) {
                if (breakPoint == start) {
                    // A character too wide alone stays on its line rather than leaving an empty one.
                    if (p > start) {
                        m_lineStarts.push_back(p);
                        breakPoint = p;
                    }
                } else {
                    std::uint32_t b = 0;
                    std::size_t bn = sequenceLength(text + breakPoint, text + size, &b);
                    const std::size_t after = breakPoint + std::max<std::size_t>(bn, 1);
                    m_lineStarts.push_back(after);
                    breakPoint = after;
                }
            }
            if (c == '\t' || c == ' ' || c == '-')
                breakPoint = p;
        }
        if (isBreakAfter(c))
            breakPoint = p;
        p = next;
    }
    m_lineStarts.push_back(size);
    invalidate();
}

void MultilineText::layout()
{
    const std::int32_t width = getSize().width - getMargins().right - getMargins().left;
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    wrap();
}

void MultilineText::applyStyle()
{
    m_lineSpacing = getStyleInt(vocabulary().lineSpacing, 0);
    Widget::applyStyle();
    wrap();
    invalidate();
}

}  // namespace DETAIL

vt::symbol MultilineLabel::getClass() const { return multilineLabelClass; }

void MultilineLabel::wrap()
{
    MultilineText::wrap();
    if (!m_autoHeight || getPane() == nullptr)
        return;
    std::int64_t height =
        (std::int64_t{lineHeight()} + m_lineSpacing) * static_cast<std::int64_t>(lineCount());
    const std::int32_t maximum = getMaximumSize().height;
    if (maximum > 0)
        height = std::min<std::int64_t>(height, maximum);
    setSize(getSize().width,
            static_cast<std::int32_t>(std::clamp<std::int64_t>(height, INT32_MIN, INT32_MAX)));
}

void MultilineLabel::applyStyle()
{
    const Vocabulary& n = vocabulary();
    const std::string h = getStyleString(n.horizontalAlignment, "left");
    m_horizontalAlignment = h == "right"    ? Alignment::right
                            : h == "center" ? Alignment::hcenter
                                            : Alignment::left;
    const std::string v = getStyleString(n.verticalAlignment, "top");
    m_verticalAlignment = v == "top"      ? Alignment::top
                          : v == "bottom" ? Alignment::bottom
                          : v == "center" ? 0u
                                          : 4096u;
    MultilineText::applyStyle();
}

void MultilineLabel::paint(PaintContext& context)
{
    m_drawer.drawBackground(*this, context);
    const std::int32_t step = lineHeight() + m_lineSpacing;
    const std::size_t lines = lineCount();
    const Sides& m = getMargins();
    const Size size = getSize();
    const GP::Rect content{m.left, m.top, size.width - m.right, size.height - m.bottom};
    std::int64_t offset = 0;
    if (!m_autoHeight) {
        const std::int64_t spare = std::int64_t{content.height()} - static_cast<std::int64_t>(lines) * step;
        if (m_verticalAlignment == 0)
            offset = spare / 2;
        else if (m_verticalAlignment == Alignment::bottom)
            offset = spare;
    }
    if (lines == 0 || step <= 0)
        return;
    const std::uint32_t flags = m_horizontalAlignment | Alignment::top;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::int64_t top = offset + m.top + static_cast<std::int64_t>(i) * step;
        if (top > INT32_MAX - 2 * std::int64_t{step})
            break;
        // The line spans the content box horizontally (with a left margin too).
        const GP::Rect rect{content.left, static_cast<std::int32_t>(top), content.right,
                            static_cast<std::int32_t>(top + step)};
        if (!rect.intersects(content))
            continue;
        if (!m_autoHeight && i + 1 < lines && top + 2 * std::int64_t{step} >= size.height) {
            std::string last = line(i);
            std::erase(last, '\n');
            m_drawer.drawTextInRect(*this, last + "..", rect, context, flags);
            return;
        }
        m_drawer.drawTextInRect(*this, line(i), rect, context, flags);
    }
}

}  // namespace VT::VWL
