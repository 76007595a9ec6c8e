#include "vt/gp/RangeLimitingStorage.h"

#include <algorithm>

namespace VT::GP {

RangeLimitingStorage::~RangeLimitingStorage() { close(); }

void RangeLimitingStorage::close()
{
    if (m_ownsBase)
        delete m_base;
    m_base = nullptr;
    m_ownsBase = false;
    m_openMode = modeNone;
    m_state = stateClosed;
}

std::optional<std::uint32_t> RangeLimitingStorage::basePositionInWindow() const
{
    const std::int64_t position = m_base->tell();
    if (position < 0)
        return std::nullopt;
    const auto p = static_cast<std::uint32_t>(position);
    const std::uint64_t windowEnd = std::uint64_t{m_windowOffset} + m_windowLength;
    if (p < m_windowOffset || (m_windowLength != 0 && p > windowEnd))
        return std::nullopt;
    return p;
}

bool RangeLimitingStorage::open(std::uint32_t windowOffset, std::uint32_t windowLength, IStorage* base,
                                bool ownsBase)
{
    // Reopening over the base already held must not delete it on the way.
    if (base == m_base)
        m_ownsBase = false;
    close();
    if (base == nullptr)
        return false;
    m_base = base;
    m_ownsBase = ownsBase;
    m_windowOffset = windowOffset;
    m_windowLength = windowLength;
    m_openMode = base->getOpenMode();
    m_state = stateOpen;
    if (basePositionInWindow())
        return true;
    close();
    return false;
}

std::uint32_t RangeLimitingStorage::clipToWindow(std::uint32_t count, bool& outside) const
{
    outside = false;
    if (m_windowLength == 0)
        return count;
    const auto p = basePositionInWindow();
    if (!p) {
        outside = true;
        return 0;
    }
    return std::min(count, m_windowLength - (*p - m_windowOffset));
}

std::uint32_t RangeLimitingStorage::read(void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer())
        return 0;
    bool outside = false;
    count = clipToWindow(count, outside);
    return outside ? 0 : m_base->read(buffer, count);
}

std::uint32_t RangeLimitingStorage::write(const void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer())
        return 0;
    // Clipped like a read: the bytes after the window belong to someone else.
    bool outside = false;
    count = clipToWindow(count, outside);
    return outside ? 0 : m_base->write(buffer, count);
}

std::int64_t RangeLimitingStorage::getPosition()
{
    if (m_base == nullptr)
        return -1;
    const auto p = basePositionInWindow();
    return p ? std::int64_t{*p - m_windowOffset} : -1;
}

void RangeLimitingStorage::seek(std::int64_t offset, int origin)
{
    if (m_base == nullptr)
        return;
    if (offset < 0 && origin != originCurrent) {
        m_state = stateError;
        return;
    }
    switch (origin) {
    case originBegin: {
        std::int64_t target = 0;
        if (__builtin_add_overflow(std::int64_t{m_windowOffset}, offset, &target)) {
            m_state = stateError;
            return;
        }
        m_base->seek(target, originBegin);
        break;
    }
    case originCurrent:
        m_base->seek(offset, originCurrent);
        break;
    case originEnd:
        if (m_windowLength != 0) {
            // The whole offset counts: cutting it to 32 bits would land inside the window by chance.
            if (offset > std::int64_t{m_windowLength}) {
                m_state = stateError;
                return;
            }
            m_base->seek(std::int64_t{m_windowOffset} + m_windowLength - offset, originBegin);
        } else {
            m_base->seek(offset, originEnd);
        }
        break;
    default:
        break;
    }
    const std::int32_t baseState = m_base->getState();
    if (baseState == stateClosed || baseState == stateEndReached || baseState == stateError) {
        m_state = baseState;
        return;
    }
    const auto p = basePositionInWindow();
    if (!p) {
        m_state = stateError;
        return;
    }
    m_state = (m_windowLength != 0 && *p - m_windowOffset == m_windowLength) ? stateEndReached : stateOpen;
}

}  // namespace VT::GP
