#include "vt/gp/FileContainerItemStorage.h"

#include <limits>

namespace VT::GP {

FileContainerItemStorage::~FileContainerItemStorage() { release(); }

void FileContainerItemStorage::release()
{
    RangeLimitingStorage::close();
    m_container.reset();
    m_locked = false;
}

bool FileContainerItemStorage::open(const Path& path, std::int32_t mode, std::int32_t lock)
{
    release();
    auto container = std::make_unique<FileContainerStorage>();
    container->setPartLock(lock);
    if (!container->open(path, mode, false, FileContainerStorage::noLimit))
        return false;
    const FileContainerParser* item = container->getInnermost();
    if (item == container.get())
        return false;
    const std::int64_t start = item->getItem().start;
    const std::int64_t length = item->getItem().length;
    // The window's end must be a 32-bit position as well: cut to 32 bits, a larger item would show
    // other bytes of the container or only a part of its own.
    constexpr std::int64_t windowEnd = std::numeric_limits<std::uint32_t>::max();
    if (length <= 0 || start < 0 || start > windowEnd || length > windowEnd - start)
        return false;
    container->seek(start, originBegin);
    if (container->getState() != stateOpen && container->getState() != stateEndReached)
        return false;
    if (!RangeLimitingStorage::open(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length),
                                    container.get(), false))
        return false;
    m_container = std::move(container);
    m_locked = lock != FileStorage::lockNone;
    return true;
}

}  // namespace VT::GP
