#pragma once
// Small TrueType fonts written here, with embedded bitmap strikes: 'A' is a square outline at every
// size and, at the strike's pixel size, the strike's own bitmap.
#include <cstdint>
#include <vector>

namespace VT::UIA::test {

struct StrikeGlyph {
    int width = 0;
    int rows = 0;
    int bearingX = 0;  // columns from the pen to the first column
    int bearingY = 0;  // rows from the baseline up to the top row
    int advance = 0;   // pixels; a colour image's advance comes from the outline metrics instead
    // Row by row: values of 0 to 2^depth - 1 for a grey strike, 0xAARRGGBB (straight alpha) for a
    // colour one.
    std::vector<std::uint32_t> pixels;
};

enum class StrikeFormat {
    grey,           // EBLC/EBDT of `depth` bits a pixel, byte-aligned rows
    colourBitmaps,  // CBLC/CBDT with PNG images
    colourImages,   // sbix with PNG images
};

struct StrikeFont {
    int pixelSize = 12;
    StrikeFormat format = StrikeFormat::grey;
    int depth = 1;         // 1, 2, 4 or 8 for grey
    bool outlines = true;  // without: a font of strikes alone
    StrikeGlyph glyph;
};

std::vector<std::uint8_t> makeStrikeFont(const StrikeFont& font);

}  // namespace VT::UIA::test
