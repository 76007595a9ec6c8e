#include "vt/gp/MultiPartStorage.h"

#include <algorithm>

namespace VT::GP {
namespace {

bool isReady(const IStorage& s)
{
    return s.getState() == IStorage::stateOpen || s.getState() == IStorage::stateEndReached;
}

}  // namespace

template <class P> MultiPartStorage<P>::~MultiPartStorage() { MultiPartStorage<P>::closeAll(); }

template <class P> P* MultiPartStorage<P>::getPart(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_parts.size())
        return nullptr;
    return m_parts[static_cast<std::size_t>(index)].get();
}

template <class P> bool MultiPartStorage<P>::partIsReady(std::int32_t index) const
{
    const P* part = getPart(index);
    return part != nullptr && isReady(*part);
}

template <class P> void MultiPartStorage<P>::loseCurrentPart()
{
    m_currentPart = -1;
    m_state = stateError;
}

template <class P> void MultiPartStorage<P>::closePart(std::int32_t index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_parts.size())
        m_parts[static_cast<std::size_t>(index)].reset();
}

template <class P> void MultiPartStorage<P>::closeAll()
{
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        closePart(static_cast<std::int32_t>(i));
    m_parts.clear();
    m_currentPart = -1;
    m_currentPartStart = 0;
    m_openMode = modeNone;
    m_state = stateClosed;
}

template <class P> std::int64_t MultiPartStorage<P>::getTotalSize()
{
    std::int64_t total = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        total += getPartSize(static_cast<std::int32_t>(i));
    m_sizesDirty = false;
    return total;
}

template <class P> std::int64_t MultiPartStorage<P>::getMaxPartSize(std::int32_t index)
{
    return isWritable() ? m_partSizeLimit : getPartSize(index);
}

template <class P> std::int64_t MultiPartStorage<P>::getPartSize(std::int32_t index)
{
    P* part = getPart(index);
    if (part == nullptr)
        return 0;
    if (m_sizesDirty)
        part->flush();
    return part->getSize();
}

template <class P> std::int64_t MultiPartStorage<P>::getPartOffset(std::int32_t index)
{
    std::int64_t offset = 0;
    for (std::int32_t i = 0; i < index; ++i)
        offset += getPartSize(i);
    return offset;
}

template <class P> bool MultiPartStorage<P>::selectPart(std::int32_t index)
{
    if (index < 0)
        return false;
    if (static_cast<std::size_t>(index) < m_parts.size()) {
        m_currentPart = 0;
        m_currentPartStart = 0;
        if (P* part = getPart(index)) {
            m_currentPart = index;
            m_currentPartStart = getPartOffset(index);
            part->seek(std::int64_t{0}, originBegin);
            return isReady(*part);
        }
        if (!openPart(index)) {
            closePart(index);
            m_currentPart = 0;
            m_currentPartStart = 0;
            m_state = stateError;
            return false;
        }
    } else {
        if (!isWritable())
            return false;
        if (!openPart(index)) {
            closePart(index);
            return false;
        }
    }
    P* part = getPart(index);
    if (part == nullptr)
        return false;
    m_currentPart = index;
    m_currentPartStart = getPartOffset(index);
    part->seek(std::int64_t{0}, originBegin);
    return true;
}

template <class P> std::uint32_t MultiPartStorage<P>::read(void* buffer, std::uint32_t count)
{
    if (m_parts.empty())
        return 0;
    if (m_currentPart < 0 && !selectPart(0)) {
        loseCurrentPart();
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t total = 0;
    while (static_cast<std::size_t>(m_currentPart) < m_parts.size()) {
        P* part = getPart(m_currentPart);
        if (part == nullptr && !selectPart(m_currentPart)) {
            loseCurrentPart();
            return total;
        }
        part = getPart(m_currentPart);
        const std::int64_t position = part->getPosition();
        if (position < 0) {
            loseCurrentPart();
            return total;
        }
        const std::int64_t left = std::max(getPartSize(m_currentPart), position) - position;
        if (left >= count) {
            const std::uint32_t got = part->read(out, count);
            if (got != count) {
                m_state = stateError;
            } else if (left == count) {
                m_state = stateEndReached;
            } else if (isReady(*part)) {
                m_state = stateOpen;
            }
            return total + got;
        }
        if (left == 0) {
            if (static_cast<std::size_t>(m_currentPart) + 1 >= m_parts.size()) {
                m_state = stateEndReached;
                return total;
            }
        } else {
            const auto want = static_cast<std::uint32_t>(left);
            const std::uint32_t got = part->read(out, want);
            total += got;
            out += got;
            count -= got;
            // The rest of this part is missing: going on in the next part would leave a gap.
            if (got != want) {
                m_state = stateError;
                return total;
            }
        }
        if (!selectPart(m_currentPart + 1)) {
            loseCurrentPart();
            return total;
        }
    }
    return total;
}

template <class P> std::uint32_t MultiPartStorage<P>::write(const void* buffer, std::uint32_t count)
{
    if (m_parts.empty())
        return 0;
    if (m_currentPart < 0 && !selectPart(0)) {
        loseCurrentPart();
        return 0;
    }
    if (count == 0) {
        m_state = stateError;
        return 0;
    }
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t total = 0;
    while (count != 0 && m_currentPart >= 0) {
        if (getPart(m_currentPart) == nullptr) {
            if (!openPart(m_currentPart) || getPart(m_currentPart) == nullptr) {
                closePart(m_currentPart);
                m_state = stateError;
                return total;
            }
            getPart(m_currentPart)->seek(std::int64_t{0}, originBegin);
        }
        P* part = getPart(m_currentPart);
        const std::int64_t position = part->getPosition();
        if (position < 0) {
            m_state = stateError;
            return total;
        }
        const std::int64_t room = std::max<std::int64_t>(getMaxPartSize(m_currentPart) - position, 0);
        if (room >= count) {
            m_sizesDirty = true;
            const std::uint32_t put = part->write(in, count);
            if (put != count)
                m_state = stateError;
            return total + put;
        }
        if (room > 0) {
            const auto want = static_cast<std::uint32_t>(room);
            const std::uint32_t put = part->write(in, want);
            m_sizesDirty = true;
            total += put;
            in += put;
            count -= put;
            if (put != want) {
                m_state = stateError;
                return total;
            }
        } else if (!selectPart(m_currentPart + 1)) {
            loseCurrentPart();
            return total;
        }
    }
    if (total == 0) {
        m_state = stateError;
        return 0;
    }
    m_sizesDirty = true;
    m_state = stateOpen;
    return total;
}

template <class P> std::int64_t MultiPartStorage<P>::getPosition()
{
    if (m_parts.empty())
        return -1;
    if (m_currentPart < 0)
        return 0;
    if (static_cast<std::size_t>(m_currentPart) >= m_parts.size()) {
        m_state = stateError;
        return -1;
    }
    P* part = getPart(m_currentPart);
    if (part == nullptr)
        return 0;
    const std::int64_t position = part->getPosition();
    if (position < 0) {
        m_state = stateError;
        return -1;
    }
    return position + m_currentPartStart;
}

template <class P> void MultiPartStorage<P>::seek(std::int64_t offset, int origin)
{
    if (m_parts.empty())
        return;
    const std::int64_t current = std::max<std::int64_t>(getPosition(), 0);
    std::int64_t target = 0;
    bool overflow = false;
    switch (origin) {
    case originBegin:
        target = offset;
        break;
    case originCurrent:
        overflow = __builtin_add_overflow(current, offset, &target);
        break;
    case originEnd:
        overflow = __builtin_sub_overflow(getTotalSize(), offset, &target);
        break;
    default:
        return;
    }
    if (overflow || target < 0) {
        m_state = stateError;
        return;
    }
    if (target == 0) {
        if (!selectPart(0)) {
            loseCurrentPart();
            return;
        }
    } else {
        std::int64_t start = 0;
        for (std::int32_t index = 0;; ++index) {
            if (static_cast<std::size_t>(index) >= m_parts.size()) {
                if (!isWritable()) {
                    loseCurrentPart();
                    return;
                }
                m_parts.resize(static_cast<std::size_t>(index) + 1);
            }
            m_currentPart = index;
            m_currentPartStart = start;
            if (getPart(index) == nullptr && !selectPart(index)) {
                loseCurrentPart();
                return;
            }
            P* part = getPart(index);
            const std::int64_t size = part->getSize();
            const std::int64_t end = start + size;
            if (target <= end) {
                part->seek(target - start, originBegin);
                break;
            }
            if (size <= 0 || index == std::numeric_limits<std::int32_t>::max()) {
                m_state = stateError;
                return;
            }
            start = end;
        }
    }
    if (partIsReady(m_currentPart)) {
        if (m_state == stateError || m_state == stateClosed)
            m_state = stateOpen;
    } else {
        m_state = stateError;
    }
}

template class MultiPartStorage<FileStorage>;

}  // namespace VT::GP
