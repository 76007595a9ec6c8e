#pragma once
// One sized face of a font file: the FreeType face at one pixel size and hinting setting, its
// HarfBuzz font, its line metrics in pixels and the glyphs rendered from it, each rendered once and
// kept for the face's life. UI thread only: nothing here takes a lock.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VT::UIA {

class FontSource;

// A rendered glyph: 8-bit coverage, `rows` rows of `width` values, row r at r * pitch.
struct GlyphEntry {
    std::int32_t advance = 0;     // horizontal advance, 26.6 fixed point
    std::int32_t bitmapTop = 0;   // rows from the top row up to the baseline
    std::int32_t bitmapLeft = 0;  // columns from the pen position to the first column
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::int32_t pitch = 0;
    std::vector<std::uint8_t> coverage;

    // The advance in whole pixels, halves rounded to even.
    std::int32_t roundedAdvance() const
    {
        const std::int32_t whole = advance >> 6;
        const std::int32_t frac = advance & 63;
        return whole + ((frac > 32 || (frac == 32 && (whole & 1) != 0)) ? 1 : 0);
    }
};

namespace DETAIL {

class FTRenderCache {
public:
    // The FreeType face and the HarfBuzz font, known only to the sources.
    struct Native;

    // Takes over `native`; `source` keeps the font bytes the face reads alive.
    FTRenderCache(std::unique_ptr<Native> native, std::shared_ptr<FontSource> source, std::int32_t pixelSize,
                  bool hinting);
    ~FTRenderCache();
    FTRenderCache(const FTRenderCache&) = delete;
    FTRenderCache& operator=(const FTRenderCache&) = delete;

    // The glyph of a code point; one the face cannot load comes as '?' (not cached, so it is tried
    // again next time), and null when even '?' cannot be loaded. A code point the font lacks is its
    // glyph 0.
    const GlyphEntry* getGlyph(std::uint32_t codePoint);

    std::int32_t getPixelSize() const { return m_pixelSize; }
    bool getHinting() const { return m_hinting; }
    std::int32_t getLineHeight() const { return m_lineHeight; }
    std::int32_t getAscent() const { return m_ascent; }
    std::int32_t getUnderlinePosition() const { return m_underlinePosition; }  // above the baseline
    std::int32_t getUnderlineThickness() const { return m_underlineThickness; }
    const std::shared_ptr<FontSource>& getSource() const { return m_source; }
    Native& native() { return *m_native; }

private:
    const GlyphEntry* load(std::uint32_t codePoint);

    std::unique_ptr<Native> m_native;
    std::shared_ptr<FontSource> m_source;
    std::int32_t m_pixelSize;
    bool m_hinting;
    std::int32_t m_lineHeight = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_underlinePosition = 0;
    std::int32_t m_underlineThickness = 0;
    std::unordered_map<std::uint32_t, GlyphEntry> m_glyphs;
    // The glyphs of code points below 128, looked up most, without hashing.
    const GlyphEntry* m_ascii[128] = {};
};

}  // namespace DETAIL
}  // namespace VT::UIA
