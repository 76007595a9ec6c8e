#include "vt/gp/Stream.h"

namespace VT::GP {

std::uint8_t Stream::readU8()
{
    std::uint8_t b = 0;
    if (m_storage != nullptr)
        m_storage->read(&b, 1);
    return b;
}

std::uint32_t Stream::readBytes(void* buffer, std::uint32_t count)
{
    return m_storage != nullptr ? m_storage->read(buffer, count) : 0;
}

std::uint16_t Stream::readU16()
{
    std::uint8_t b[2] = {};
    if (m_storage != nullptr)
        m_storage->read(b, 2);
    if (m_byteOrder == littleEndian)
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t Stream::readU32()
{
    std::uint8_t b[4] = {};
    if (m_storage != nullptr)
        m_storage->read(b, 4);
    if (m_byteOrder == littleEndian) {
        return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
               (std::uint32_t{b[3]} << 24);
    }
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

std::uint32_t Stream::writeU8(std::uint8_t value)
{
    return m_storage != nullptr ? m_storage->write(&value, 1) : 0;
}

std::uint32_t Stream::writeU32(std::uint32_t value)
{
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) {
        const int shift = m_byteOrder == littleEndian ? 8 * i : 8 * (3 - i);
        b[i] = static_cast<std::uint8_t>(value >> shift);
    }
    return m_storage != nullptr ? m_storage->write(b, 4) : 0;
}

bool Stream::isUsable() const
{
    if (m_storage == nullptr)
        return false;
    const std::int32_t state = m_storage->getState();
    return state == IStorage::stateOpen || state == IStorage::stateEndReached;
}

}  // namespace VT::GP
