#include "support/FontFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace VT::UIA::test {

std::vector<std::uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {
std::uint32_t readU32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return (std::uint32_t{b.at(at)} << 24) | (std::uint32_t{b.at(at + 1)} << 16) |
           (std::uint32_t{b.at(at + 2)} << 8) | b.at(at + 3);
}
}  // namespace

std::int16_t readS16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::int16_t>((b.at(at) << 8) | b.at(at + 1));
}

void writeS16(std::vector<std::uint8_t>& b, std::size_t at, std::int16_t value)
{
    b.at(at) = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(value);
}

// The table directory: a 12-byte header with the table count at 4, then 16-byte records of tag,
// checksum, offset and length.
std::size_t tableOffset(const std::vector<std::uint8_t>& font, const char (&tag)[5])
{
    const unsigned count = (font.at(4) << 8) | font.at(5);
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (std::memcmp(font.data() + record, tag, 4) == 0)
            return readU32(font, record + 8);
    }
    throw std::runtime_error(std::string("no table ") + tag);
}

FontTableMetrics readFontTableMetrics(const std::vector<std::uint8_t>& font)
{
    const std::size_t head = tableOffset(font, "head");
    const std::size_t post = tableOffset(font, "post");
    return FontTableMetrics{static_cast<std::uint16_t>(readS16(font, head + 18)), readS16(font, head + 38),
                            readS16(font, head + 42), readS16(font, post + 8), readS16(font, post + 10)};
}

}  // namespace VT::UIA::test
