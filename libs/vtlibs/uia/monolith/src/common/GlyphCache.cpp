#include "vt/uia/GlyphCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FontNative.h"
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include "vt/uia/FreeTypeLibrary.h"

namespace VT::UIA::DETAIL {
namespace {

// A hostile font can describe glyphs of any size; none drawn in a window is near these.
constexpr std::int64_t maxGlyphSide = 4096;
constexpr std::int64_t maxGlyphArea = 2048 * 2048;

bool sizeAllowed(std::int64_t width, std::int64_t rows)
{
    return width >= 0 && rows >= 0 && width <= maxGlyphSide && rows <= maxGlyphSide &&
           width * rows <= maxGlyphArea;
}

// Copies an 8-bit bitmap of either row flow into tightly packed rows, coverage spread to 0..255.
void copyCoverage(const FT_Bitmap& bitmap, GlyphEntry& entry)
{
    const auto width = static_cast<std::int32_t>(bitmap.width);
    const auto rows = static_cast<std::int32_t>(bitmap.rows);
    entry.width = width;
    entry.rows = rows;
    entry.pitch = width;
    entry.coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
    if (width == 0 || rows == 0 || bitmap.buffer == nullptr)
        return;
    const std::ptrdiff_t pitch = bitmap.pitch;
    // With an upward flow the buffer starts at the bottom row.
    const unsigned char* top = pitch < 0 ? bitmap.buffer + (-pitch) * (rows - 1) : bitmap.buffer;
    const unsigned grays = bitmap.num_grays;
    for (std::int32_t r = 0; r < rows; ++r) {
        const unsigned char* in = top + pitch * r;
        std::uint8_t* out = entry.coverage.data() + static_cast<std::size_t>(r) * width;
        if (grays == 256 || grays < 2) {
            std::memcpy(out, in, static_cast<std::size_t>(width));
        } else {
            for (std::int32_t c = 0; c < width; ++c) {
                const unsigned v = in[c] < grays ? in[c] : grays - 1;
                out[c] = static_cast<std::uint8_t>((v * 255 + (grays - 1) / 2) / (grays - 1));
            }
        }
    }
}

}  // namespace

FTRenderCache::FTRenderCache(std::unique_ptr<Native> native, std::shared_ptr<FontSource> source,
                             std::int32_t pixelSize, bool hinting)
    : m_native(std::move(native)),
      m_source(std::move(source)),
      m_pixelSize(pixelSize),
      m_hinting(hinting)
{
    const FT_Face face = m_native->face;
    const double px = pixelSize;
    const double em = face->units_per_EM;
    const long yMin = face->bbox.yMin;
    const long yMax = face->bbox.yMax;
    m_lineHeight = static_cast<std::int32_t>(std::lround(static_cast<double>(yMax - yMin) * px / em));
    m_ascent = static_cast<std::int32_t>(std::lround(static_cast<double>(yMax) * px / em));
    m_underlinePosition = static_cast<std::int32_t>(std::lround(face->underline_position * px / em));
    m_underlineThickness = static_cast<std::int32_t>(std::ceil(face->underline_thickness * px / em));
    if (m_ascent - m_underlinePosition >= m_lineHeight)
        ++m_lineHeight;
}

FTRenderCache::~FTRenderCache() = default;

const GlyphEntry* FTRenderCache::getGlyph(std::uint32_t codePoint)
{
    if (codePoint < 128 && m_ascii[codePoint] != nullptr)
        return m_ascii[codePoint];
    if (codePoint >= 128) {
        auto found = m_glyphs.find(codePoint);
        if (found != m_glyphs.end())
            return &found->second;
    }
    const GlyphEntry* glyph = load(codePoint);
    if (glyph == nullptr)
        return codePoint == '?' ? nullptr : getGlyph('?');
    if (codePoint < 128)
        m_ascii[codePoint] = glyph;
    return glyph;
}

// At a size where the font has an embedded bitmap strike the glyph is the strike's bitmap, of 1, 2,
// 4 or 8 bits a pixel (colour strikes come flattened to 8 bits, since no colour is asked for); the
// cache keeps 8-bit coverage of them all. Nothing is rendered or loaded whole before its size is
// known to be sane: FreeType allocates a strike's image as large as the image claims to be, so a
// strike glyph's metrics are read first.
const GlyphEntry* FTRenderCache::load(std::uint32_t codePoint)
{
    const FT_Face face = m_native->face;
    const FT_Int32 flags = m_hinting ? FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING;
    if (FT_Load_Char(face, codePoint, flags | FT_LOAD_BITMAP_METRICS_ONLY) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_BITMAP &&
        (!sizeAllowed((slot->metrics.width + 63) / 64, (slot->metrics.height + 63) / 64) ||
         FT_Load_Char(face, codePoint, flags) != 0))
        return nullptr;
    GlyphEntry entry;
    entry.advance = static_cast<std::int32_t>(slot->advance.x);

    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const std::int64_t width = (static_cast<std::int64_t>(box.xMax) - box.xMin) / 64 + 2;
        const std::int64_t rows = (static_cast<std::int64_t>(box.yMax) - box.yMin) / 64 + 2;
        if (!sizeAllowed(width, rows) || FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return nullptr;
    } else if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
        return nullptr;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    if (!sizeAllowed(bitmap.width, bitmap.rows))
        return nullptr;
    entry.bitmapTop = slot->bitmap_top;
    entry.bitmapLeft = slot->bitmap_left;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        copyCoverage(bitmap, entry);
    } else {
        // Strikes of other depths, turned into 8-bit values first.
        FT_Bitmap converted;
        FT_Bitmap_Init(&converted);
        const bool ok = FT_Bitmap_Convert(m_source->library().library, &bitmap, &converted, 1) == 0;
        if (ok)
            copyCoverage(converted, entry);
        FT_Bitmap_Done(m_source->library().library, &converted);
        if (!ok)
            return nullptr;
    }
    return &m_glyphs.insert_or_assign(codePoint, std::move(entry)).first->second;
}

}  // namespace VT::UIA::DETAIL
