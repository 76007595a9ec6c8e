#pragma once
// A TrueType font from the program's resources (type "TTFd") or from a stream, at a pixel size and
// a drawing scale, that measures and draws UTF-8 text glyph after glyph (no shaping, no kerning).
// Invalid UTF-8 is read as U+FFFD, one replacement for each broken sequence. A code point 0 or '\n'
// ends a line. Without a face for its current scale every code point advances 0 and nothing is drawn.
// Held by shared pointers; UI thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/uia/FontDescription.h"
#include "vt/uia/FreeTypeLibrary.h"
#include "vt/uia/GlyphCache.h"

namespace VT::GP {
class Stream;
class TextShortener;
}  // namespace VT::GP

namespace VT::UIA {

class Picture;

class Font {
public:
    // Alignment flags of the measuring and drawing operations.
    enum eAlign : std::uint32_t {
        alignLeft = 0x1000,
        alignRight = 0x1,  // when alignLeft is clear; neither: centred
        alignTop = 0x100,
        alignBottom = 0x10,  // when alignTop is clear; neither: centred
    };
    // How getFittingLength treats the code point that straddles the width.
    enum eFit : std::int32_t { fitNearest = 0, fitFloor = 1, fitCeiling = 2 };

    // From the whole of a stream (a font file of the skin folder).
    Font(GP::Stream& stream, const FontDescription& description);
    // From the resource of type "TTFd" numbered by the description's resource id; none for id 0.
    explicit Font(const FontDescription& description);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Selects the sized face for a drawing scale, making it when the font's source is known.
    void setScale(float scale);
    float getScale() const { return m_scale; }
    // Pixels of the current scale; 10 for a font without a face for it.
    std::int32_t getLineHeight() const;
    // The face of the current scale, or null.
    DETAIL::FTRenderCache* getSizedFace() const { return m_current; }
    // Stores a face for a scale unless one is stored already; false for a null face.
    bool addSizedFace(float scale, std::shared_ptr<DETAIL::FTRenderCache> face);

    std::int32_t getSize() const { return m_size; }
    std::int32_t getResourceId() const { return m_resourceId; }
    const std::string& getName() const { return m_name; }
    bool isUnderlined() const { return m_underline; }
    bool isHinted() const { return m_hinting; }

    // Pixels a code point advances the pen.
    std::int32_t getCharAdvance(std::uint32_t codePoint) const;
    // Width of the first line of the text's first `length` bytes (-1: up to its NUL).
    std::int32_t getTextWidth(const char* text, std::ptrdiff_t length = -1) const;
    // Width of the widest of the lines that '\n' separates.
    std::int32_t getMaxLineWidth(const std::string& text) const;
    // Where the first line starts in `width` pixels by the horizontal flags; 0 when it fills them.
    std::int32_t getAlignmentOffset(const char* text, std::uint32_t flags, std::int32_t width) const;
    // Bytes of the first line that fit `width`, at a code-point boundary (mode: eFit).
    std::size_t getFittingLength(const char* text, std::int32_t width, std::int32_t mode) const;
    // The text shortened by the shortener's strategy to `maxWidth` pixels.
    std::string elideText(const GP::TextShortener& shortener, const std::string& text,
                          std::int32_t maxWidth) const;

    // The lines of the text's `length` bytes (-1: up to its NUL) aligned in `rect` by the flags,
    // `lineSpacing` pixels between them, clipped to the rectangle, in a colour 0xAARRGGBB.
    void drawText(Picture& picture, const GP::Rect& rect, const char* text, std::ptrdiff_t length,
                  std::uint32_t colour, std::uint32_t flags, std::int32_t lineSpacing) const;
    // One glyph with its pen at (x, baseline y), underlined when the font is; the coverage is
    // blended by the glyph rule, which never quite reaches the colour.
    void drawGlyph(Picture& picture, std::int32_t x, std::int32_t y, const GlyphEntry& glyph,
                   std::uint32_t colour) const;

private:
    void init(const FontDescription& description, std::vector<std::uint8_t> bytes);
    FontKey fontKey() const;

    FreeTypeLibrary* m_library = nullptr;
    std::map<float, std::shared_ptr<DETAIL::FTRenderCache>> m_sizedFaces;
    std::int32_t m_resourceId = 0;
    std::string m_name;
    std::int32_t m_size = 0;
    float m_scale = 1.0f;
    bool m_underline = false;
    bool m_hinting = false;
    DETAIL::FTRenderCache* m_current = nullptr;  // the entry of m_scale, when there is one
};

}  // namespace VT::UIA
