#include "support/StrikeFonts.h"

#include <png.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "support/Encoders.h"

namespace VT::UIA::test {
namespace {

// Big-endian fields, as every sfnt table stores them.
struct Bytes {
    std::vector<std::uint8_t> b;

    Bytes& u8(unsigned v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& s16(int v) { return u16(static_cast<std::uint16_t>(v)); }
    Bytes& append(const std::vector<std::uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    std::size_t size() const { return b.size(); }
};

constexpr int unitsPerEm = 1000;

// 'A' (glyph 1) is the square 100..600 x 0..700; glyph 0 is empty.
Bytes glyphOutlines()
{
    Bytes g;
    g.s16(1).s16(100).s16(0).s16(600).s16(700);  // one contour and its box
    g.u16(3).u16(0);                             // last point 3, no instructions
    g.u8(1).u8(1).u8(1).u8(1);                   // four on-curve points, 16-bit deltas
    g.s16(100).s16(0).s16(500).s16(0);           // x
    g.s16(0).s16(700).s16(0).s16(-700);          // y
    return g;
}

// One strike of glyph 1 (location and size tables): a size record, one index subtable of format 1
// pointing at the glyph's image in the data table.
Bytes strikeLocations(std::uint32_t version, int pixelSize, int depth, int imageFormat,
                      std::uint32_t imageSize, const StrikeGlyph& glyph)
{
    Bytes t;
    t.u32(version).u32(1);
    const std::uint32_t arrayOffset = 8 + 48;
    t.u32(arrayOffset).u32(8 + 8 + 2 * 4).u32(1).u32(0);
    for (int direction = 0; direction < 2; ++direction) {
        const int ascender = glyph.bearingY, descender = glyph.bearingY - glyph.rows;
        t.u8(static_cast<std::uint8_t>(ascender)).u8(static_cast<std::uint8_t>(descender));
        t.u8(static_cast<std::uint8_t>(glyph.width)).u8(1).u8(0).u8(0);  // width max, caret slope, offset
        t.u8(0).u8(0).u8(static_cast<std::uint8_t>(ascender)).u8(static_cast<std::uint8_t>(descender));
        t.u8(0).u8(0);
    }
    t.u16(1).u16(1).u8(static_cast<unsigned>(pixelSize)).u8(static_cast<unsigned>(pixelSize));
    t.u8(static_cast<unsigned>(depth)).u8(1);                 // horizontal metrics
    t.u16(1).u16(1).u32(8);                                   // glyphs 1..1, subtable 8 bytes on
    t.u16(1).u16(static_cast<unsigned>(imageFormat)).u32(4);  // images after the data table's version
    t.u32(0).u32(imageSize);
    return t;
}

Bytes smallMetrics(const StrikeGlyph& g)
{
    Bytes m;
    m.u8(static_cast<unsigned>(g.rows)).u8(static_cast<unsigned>(g.width));
    m.u8(static_cast<std::uint8_t>(g.bearingX)).u8(static_cast<std::uint8_t>(g.bearingY));
    m.u8(static_cast<unsigned>(g.advance));
    return m;
}

// Image format 1: small metrics, then rows of `depth` bits a pixel, most significant bits first,
// each row padded to whole bytes.
Bytes greyImage(int depth, const StrikeGlyph& g)
{
    Bytes image = smallMetrics(g);
    for (int r = 0; r < g.rows; ++r) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>((g.width * depth + 7) / 8));
        for (int c = 0; c < g.width; ++c) {
            const std::uint32_t v = g.pixels.at(static_cast<std::size_t>(r * g.width + c));
            if (v >= (1u << depth))
                throw std::invalid_argument("strike pixel beyond its depth");
            const int bit = c * depth;
            row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(v << (8 - depth - bit % 8));
        }
        image.append(row);
    }
    return image;
}

// Image format 17: small metrics, the PNG's length and the PNG.
Bytes colourImage(const StrikeGlyph& g)
{
    PngImage png;
    png.width = g.width;
    png.height = g.rows;
    png.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    for (std::uint32_t argb : g.pixels) {
        png.rows.push_back(static_cast<std::uint8_t>(argb >> 16));
        png.rows.push_back(static_cast<std::uint8_t>(argb >> 8));
        png.rows.push_back(static_cast<std::uint8_t>(argb));
        png.rows.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
    const std::vector<std::uint8_t> file = encodePng(png);
    Bytes image = smallMetrics(g);
    image.u32(static_cast<std::uint32_t>(file.size())).append(file);
    return image;
}

std::uint32_t checksum(const std::vector<std::uint8_t>& table)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? table[i + k] : 0);
        sum += word;
    }
    return sum;
}

// The table directory, then the tables in tag order, each at a 4-byte boundary.
std::vector<std::uint8_t> assemble(const std::map<std::string, Bytes>& tables)
{
    const auto count = static_cast<unsigned>(tables.size());
    unsigned power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    Bytes font;
    font.u32(0x00010000).u16(count).u16(power * 16).u16(log).u16(count * 16 - power * 16);
    std::uint32_t offset = 12 + 16 * count;
    for (const auto& [tag, table] : tables) {
        for (char c : tag)
            font.u8(static_cast<unsigned char>(c));
        font.u32(checksum(table.b)).u32(offset).u32(static_cast<std::uint32_t>(table.size()));
        offset += static_cast<std::uint32_t>((table.size() + 3) & ~std::size_t{3});
    }
    for (const auto& entry : tables) {
        font.append(entry.second.b);
        while (font.size() % 4 != 0)
            font.u8(0);
    }
    return font.b;
}

// The sbix table: one strike, a PNG image for glyph 1 whose bottom-left corner lies at the pen
// moved by the origin offsets.
Bytes imageStrike(int pixelSize, const StrikeGlyph& g)
{
    const Bytes image = colourImage(g);
    Bytes png;
    png.b.assign(image.b.begin() + 9, image.b.end());  // without the small metrics and the length
    Bytes t;
    t.u16(1).u16(1).u32(1).u32(12);
    const std::uint32_t glyphData = 4 + 3 * 4;
    t.u16(static_cast<unsigned>(pixelSize)).u16(72).u32(glyphData).u32(glyphData);
    t.u32(glyphData + 8 + static_cast<std::uint32_t>(png.size()));
    t.s16(g.bearingX).s16(g.bearingY - g.rows);
    t.u8('p').u8('n').u8('g').u8(' ').append(png.b);
    return t;
}

}  // namespace

std::vector<std::uint8_t> makeStrikeFont(const StrikeFont& font)
{
    const StrikeGlyph& glyph = font.glyph;
    if (glyph.pixels.size() != static_cast<std::size_t>(glyph.width * glyph.rows))
        throw std::invalid_argument("strike glyph of the wrong size");
    std::map<std::string, Bytes> tables;
    tables["head"]
        .u32(0x00010000)
        .u32(0x00010000)
        .u32(0)
        .u32(0x5F0F3CF5)
        .u16(0x000B)
        .u16(unitsPerEm)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .s16(0)
        .s16(-200)
        .s16(800)
        .s16(800)
        .u16(0)
        .u16(8)
        .s16(2)
        .s16(0)  // short offsets in loca
        .s16(0);
    tables["hhea"].u32(0x00010000).s16(800).s16(-200).s16(0).u16(700).s16(0).s16(0).s16(600);
    tables["hhea"].s16(1).s16(0).s16(0).u32(0).u32(0).s16(0).u16(2);
    tables["maxp"].u32(0x00010000).u16(2).u16(4).u16(1);
    for (int i = 0; i < 11; ++i)
        tables["maxp"].u16(i == 2 ? 2 : 0);  // two zones, nothing else
    tables["hmtx"].u16(500).s16(0).u16(700).s16(100);
    // Format 4: 'A' and the closing segment.
    tables["cmap"].u16(0).u16(1).u16(3).u16(1).u32(12);
    tables["cmap"].u16(4).u16(32).u16(0).u16(4).u16(4).u16(1).u16(0);
    tables["cmap"].u16('A').u16(0xFFFF).u16(0).u16('A').u16(0xFFFF).s16(1 - 'A').s16(1).u16(0).u16(0);
    if (font.outlines) {
        const Bytes outline = glyphOutlines();
        tables["glyf"] = outline;
        tables["loca"].u16(0).u16(0).u16(static_cast<unsigned>(outline.size() / 2));
    }
    tables["post"].u32(0x00030000).u32(0).s16(-100).s16(50).u32(0).u32(0).u32(0).u32(0).u32(0);

    switch (font.format) {
    case StrikeFormat::grey: {
        const Bytes image = greyImage(font.depth, glyph);
        tables["EBLC"] = strikeLocations(0x00020000, font.pixelSize, font.depth, 1,
                                         static_cast<std::uint32_t>(image.size()), glyph);
        tables["EBDT"].u32(0x00020000).append(image.b);
        break;
    }
    case StrikeFormat::colourBitmaps: {
        const Bytes image = colourImage(glyph);
        tables["CBLC"] = strikeLocations(0x00030000, font.pixelSize, 32, 17,
                                         static_cast<std::uint32_t>(image.size()), glyph);
        tables["CBDT"].u32(0x00030000).append(image.b);
        break;
    }
    case StrikeFormat::colourImages:
        tables["sbix"] = imageStrike(font.pixelSize, glyph);
        break;
    }
    return assemble(tables);
}

}  // namespace VT::UIA::test
