#pragma once
// Reading the fonts the tests embed, and the values of their tables, independently of FreeType.
#include <cstdint>
#include <string>
#include <vector>

namespace VT::UIA::test {

std::vector<std::uint8_t> readFileBytes(const std::string& path);

// Offset of a TrueType table in a font file; throws when the file has none of that tag.
std::size_t tableOffset(const std::vector<std::uint8_t>& font, const char (&tag)[5]);
std::int16_t readS16(const std::vector<std::uint8_t>& bytes, std::size_t at);
void writeS16(std::vector<std::uint8_t>& bytes, std::size_t at, std::int16_t value);

// The values of the head and post tables that the line metrics come from.
struct FontTableMetrics {
    int unitsPerEm;
    int yMin;
    int yMax;
    int underlinePosition;
    int underlineThickness;
};
FontTableMetrics readFontTableMetrics(const std::vector<std::uint8_t>& font);

}  // namespace VT::UIA::test
