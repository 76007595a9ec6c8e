#pragma once
// Numbers stored least significant byte first, as USB descriptors, DFU replies and the drivers'
// records and container files hold them. The caller guarantees the bytes are there.
#include <cstdint>

namespace os {

constexpr std::uint16_t readLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::uint32_t readLe24(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

constexpr std::uint32_t readLe32(const std::uint8_t* p)
{
    return readLe24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::uint64_t readLe64(const std::uint8_t* p)
{
    return readLe32(p) | (static_cast<std::uint64_t>(readLe32(p + 4)) << 32);
}

constexpr void writeLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void writeLe24(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr void writeLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr void writeLe64(std::uint8_t* p, std::uint64_t v)
{
    writeLe32(p, static_cast<std::uint32_t>(v));
    writeLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace os
