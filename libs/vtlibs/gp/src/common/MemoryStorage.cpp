#include "vt/gp/MemoryStorage.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace VT::GP {
namespace {

constexpr std::uint64_t maxSize = std::numeric_limits<std::uint32_t>::max();
// Growth by a factor from a tiny size, or by a tiny factor, would take (nearly) forever; after this
// many steps the size becomes exactly what the write needs.
constexpr int maxFactorSteps = 64;

}  // namespace

MemoryStorage::~MemoryStorage() { release(); }

void MemoryStorage::release()
{
    if (m_ownsBuffer)
        delete[] m_buffer;
    m_ownsBuffer = false;
    m_fixedSize = false;
    m_buffer = nullptr;
    m_size = 0;
    m_growthStep = 0;
    m_growthFactor = 0.0f;
    m_position = 0;
    m_openMode = modeNone;
    m_state = stateClosed;
}

void MemoryStorage::openOnMemory(const void* data, std::uint32_t size)
{
    // The mode keeps writes away from the bytes, so they stay constant.
    openOnMemory(const_cast<void*>(data), size, modeRead);
}

void MemoryStorage::openOnMemory(void* data, std::uint32_t size, std::int32_t mode)
{
    release();
    if (mode < modeRead || mode > modeReadWrite)
        return;
    m_buffer = static_cast<std::uint8_t*>(data);
    m_size = data != nullptr ? size : 0;
    m_openMode = mode;
    m_state = stateOpen;
}

bool MemoryStorage::create(std::uint32_t size, std::uint32_t growthStep, float growthFactor)
{
    release();
    std::uint8_t* buffer = nullptr;
    if (size != 0) {
        buffer = new (std::nothrow) std::uint8_t[size];
        if (buffer == nullptr)
            return false;
    }
    m_ownsBuffer = true;
    m_buffer = buffer;
    m_size = size;
    m_growthStep = growthStep;
    m_growthFactor = growthFactor;
    m_openMode = modeReadWrite;
    m_state = stateOpen;
    return true;
}

void MemoryStorage::close() { release(); }

std::uint32_t MemoryStorage::read(void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer())
        return 0;
    // Compared as a difference: position + count can pass 2^32.
    if (count > m_size - m_position) {
        m_state = stateError;
        count = m_size - m_position;
    }
    if (count != 0)
        std::memcpy(buffer, m_buffer + m_position, count);
    m_position += count;
    if (m_position >= m_size && m_state != stateError)
        m_state = stateEndReached;
    return count;
}

std::uint32_t MemoryStorage::write(const void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer() || !isWritable())
        return 0;
    if (count > m_size - m_position)
        count = grow(count);
    if (count != 0)
        std::memcpy(m_buffer + m_position, buffer, count);
    m_position += count;
    if (m_position >= m_size && m_state != stateError)
        m_state = stateEndReached;
    return count;
}

std::uint32_t MemoryStorage::refuseGrowth()
{
    m_state = stateError;
    return m_size - m_position;
}

std::uint32_t MemoryStorage::grow(std::uint32_t count)
{
    if (!m_ownsBuffer || m_fixedSize)
        return refuseGrowth();
    const std::uint64_t need = std::uint64_t{m_position} + count;
    if (need > maxSize)
        return refuseGrowth();

    std::uint64_t newSize = 0;
    if (m_growthStep != 0) {
        newSize = (need + m_growthStep - 1) / m_growthStep * m_growthStep;
        if (newSize > maxSize)
            return refuseGrowth();
    } else {
        if (!(m_growthFactor > 0.0f))
            return refuseGrowth();
        newSize = m_size;
        for (int step = 0; newSize < need; ++step) {
            const double increase = std::floor(static_cast<double>(newSize) * m_growthFactor);
            if (step == maxFactorSteps || !(increase >= 1.0)) {
                newSize = need;
                break;
            }
            newSize = static_cast<double>(newSize) + increase >= static_cast<double>(maxSize)
                          ? maxSize
                          : newSize + static_cast<std::uint64_t>(increase);
        }
    }

    auto* buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(newSize)];
    if (buffer == nullptr)
        return refuseGrowth();
    // The bytes from the position on are all overwritten by the write that asked for the room.
    if (m_position != 0)
        std::memcpy(buffer, m_buffer, m_position);
    delete[] m_buffer;
    m_buffer = buffer;
    m_size = static_cast<std::uint32_t>(newSize);
    m_state = stateOpen;
    return count;
}

std::int64_t MemoryStorage::getPosition() { return isOpen() ? std::int64_t{m_position} : -1; }

void MemoryStorage::seek(std::int64_t offset, int origin)
{
    if (m_state == stateClosed)
        return;
    if (origin == originCurrent && !isReadyForTransfer())
        return;
    std::int64_t target = m_position;
    bool overflow = false;
    switch (origin) {
    case originBegin:
        target = offset;
        break;
    case originCurrent:
        overflow = __builtin_add_overflow(std::int64_t{m_position}, offset, &target);
        break;
    case originEnd:
        overflow = __builtin_add_overflow(std::int64_t{m_size}, offset, &target);
        break;
    default:
        break;
    }
    if (overflow || target < 0 || target > std::int64_t{m_size}) {
        m_state = stateError;
        return;
    }
    m_position = static_cast<std::uint32_t>(target);
    m_state = target == std::int64_t{m_size} ? stateEndReached : stateOpen;
}

}  // namespace VT::GP
