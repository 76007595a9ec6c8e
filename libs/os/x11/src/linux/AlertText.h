#pragma once
// The alert box's text in any script: a scalable font that fontconfig chooses, drawn through Xft,
// with every character that font lacks taken from the best installed font that has it.
#include <X11/Xft/Xft.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os::x11 {

class AlertFont {
public:
    // Null when fontconfig finds no font at all.
    static std::unique_ptr<AlertFont> open(::Display* dpy, int screen);
    ~AlertFont();
    AlertFont(const AlertFont&) = delete;
    AlertFont& operator=(const AlertFont&) = delete;

    int ascent() const { return primary_->ascent; }
    int descent() const { return primary_->descent; }
    int width(std::u32string_view text);
    // Draws `text` with its baseline at y.
    void draw(XftDraw* target, const XftColor& colour, int x, int y, std::u32string_view text);
    // True when one of the installed fonts has a glyph for `c`.
    bool covers(char32_t c);

private:
    AlertFont(::Display* dpy, int screen, FcPattern* pattern, XftFont* primary);
    // The primary font when it has `c`, else the first font of the sorted list that has it, else the
    // primary font (which shows its missing-glyph box).
    XftFont* fontFor(char32_t c);
    // Calls `run` for each stretch of characters that one font draws.
    template <class Run> void runs(std::u32string_view text, Run run);

    ::Display* dpy_;
    int screen_;
    FcPattern* pattern_;  // what was asked for, to prepare the fall-backs with
    XftFont* primary_;
    FcFontSet* sorted_ = nullptr;   // every font, best first; filled on the first missing character
    std::vector<XftFont*> opened_;  // by index into sorted_, opened when first needed
    bool sortedTried_ = false;
};

// UTF-8 to code points; a malformed sequence becomes U+FFFD.
std::u32string utf32Of(std::string_view utf8);

}  // namespace os::x11
