#include "GuidText.h"

#include <cstdint>

namespace VT::VHL2::DETAIL {
namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool hexField(std::string_view text, std::size_t at, std::size_t digits, std::uint32_t& value)
{
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hexDigit(text[at + i]);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}
}  // namespace

bool parseGuidText(std::string_view text, os::usb::Guid& guid)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    os::usb::Guid g;
    std::uint32_t v = 0;
    if (!hexField(text, 1, 8, v))
        return false;
    g.data1 = v;
    if (!hexField(text, 10, 4, v))
        return false;
    g.data2 = static_cast<std::uint16_t>(v);
    if (!hexField(text, 15, 4, v))
        return false;
    g.data3 = static_cast<std::uint16_t>(v);
    static constexpr std::size_t byteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) {
        if (!hexField(text, byteAt[i], 2, v))
            return false;
        g.data4[i] = static_cast<std::uint8_t>(v);
    }
    guid = g;
    return true;
}

}  // namespace VT::VHL2::DETAIL
