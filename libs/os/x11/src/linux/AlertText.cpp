#include "AlertText.h"

namespace os::x11 {
namespace {

// The size the box's text is set in, in pixels.
constexpr double pixelSize = 13.0;

}  // namespace

std::unique_ptr<AlertFont> AlertFont::open(::Display* dpy, int screen)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    XftDefaultSubstitute(dpy, screen, pattern);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    XftFont* primary = match ? XftFontOpenPattern(dpy, match) : nullptr;
    if (!primary) {
        if (match) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return nullptr;
    }
    return std::unique_ptr<AlertFont>(new AlertFont(dpy, screen, pattern, primary));
}

AlertFont::AlertFont(::Display* dpy, int screen, FcPattern* pattern, XftFont* primary)
    : dpy_(dpy),
      screen_(screen),
      pattern_(pattern),
      primary_(primary)
{
}

AlertFont::~AlertFont()
{
    for (XftFont* f : opened_) {
        if (f) {
            XftFontClose(dpy_, f);
        }
    }
    if (sorted_) {
        FcFontSetDestroy(sorted_);
    }
    XftFontClose(dpy_, primary_);
    FcPatternDestroy(pattern_);
}

XftFont* AlertFont::fontFor(char32_t c)
{
    if (c < 0x20 || XftCharExists(dpy_, primary_, c)) {
        return primary_;
    }
    if (!sortedTried_) {
        sortedTried_ = true;
        FcResult result = FcResultNoMatch;
        sorted_ = FcFontSort(nullptr, pattern_, FcTrue, nullptr, &result);
        if (sorted_) {
            opened_.assign(static_cast<std::size_t>(sorted_->nfont), nullptr);
        }
    }
    if (!sorted_) {
        return primary_;
    }
    for (int i = 0; i < sorted_->nfont; ++i) {
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch ||
            !FcCharSetHasChar(chars, c)) {
            continue;
        }
        XftFont*& font = opened_[static_cast<std::size_t>(i)];
        if (!font) {
            // Opened at the size asked for; the pattern passes to the font, which frees it.
            FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern_, sorted_->fonts[i]);
            font = prepared ? XftFontOpenPattern(dpy_, prepared) : nullptr;
            if (!font && prepared) {
                FcPatternDestroy(prepared);
            }
        }
        if (font) {
            return font;
        }
    }
    return primary_;
}

template <class Run> void AlertFont::runs(std::u32string_view text, Run run)
{
    std::size_t start = 0;
    while (start < text.size()) {
        XftFont* font = fontFor(text[start]);
        std::size_t end = start + 1;
        while (end < text.size() && fontFor(text[end]) == font) {
            ++end;
        }
        run(font, text.substr(start, end - start));
        start = end;
    }
}

int AlertFont::width(std::u32string_view text)
{
    int total = 0;
    runs(text, [&](XftFont* font, std::u32string_view part) {
        XGlyphInfo extents{};
        XftTextExtents32(dpy_, font, reinterpret_cast<const FcChar32*>(part.data()),
                         static_cast<int>(part.size()), &extents);
        total += extents.xOff;
    });
    return total;
}

void AlertFont::draw(XftDraw* target, const XftColor& colour, int x, int y, std::u32string_view text)
{
    runs(text, [&](XftFont* font, std::u32string_view part) {
        const auto* chars = reinterpret_cast<const FcChar32*>(part.data());
        const int n = static_cast<int>(part.size());
        XftDrawString32(target, &colour, font, x, y, chars, n);
        XGlyphInfo extents{};
        XftTextExtents32(dpy_, font, chars, n, &extents);
        x += extents.xOff;
    });
}

bool AlertFont::covers(char32_t c)
{
    XftFont* font = fontFor(c);
    return XftCharExists(dpy_, font, c) == FcTrue;
}

std::u32string utf32Of(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < s.size() && j <= i + static_cast<std::size_t>(extra); ++j) {
            const auto cont = static_cast<unsigned char>(s[j]);
            if ((cont & 0xC0) != 0x80) {
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        if (j != i + 1 + static_cast<std::size_t>(extra) || c < least || c > 0x10FFFF ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            i = j;  // the bytes read so far go as one replacement
            continue;
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

}  // namespace os::x11
