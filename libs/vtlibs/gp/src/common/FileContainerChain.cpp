// The walk over a container's chain of tables of contents, its integrity check and the resolution
// of subpaths. Every count and offset read from the file is checked, in 64 bits, against the bytes
// the range really holds before anything is sought, read or allocated by it.
#include "vt/gp/FileContainerStorage.h"

#include <boost/interprocess/streams/bufferstream.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace VT::GP {
namespace cf = containerFormat;

namespace {

bool isReady(const IStorage& s)
{
    return s.getState() == IStorage::stateOpen || s.getState() == IStorage::stateEndReached;
}

// The bytes of a region: its record, mapping table, item records, end record and data area; none
// when that does not fit in 64 bits.
bool regionBytes(std::uint32_t itemCount, std::uint32_t recordSize, bool hasMapping,
                 std::uint64_t dataAreaSize, std::uint64_t& out)
{
    const std::uint64_t fixed = (std::uint64_t{itemCount} + 2) * recordSize +
                                (hasMapping ? std::uint64_t{itemCount} * cf::mappingEntrySize : 0);
    return !__builtin_add_overflow(fixed, dataAreaSize, &out);
}

// An id is decimal digits only, and fits in 32 bits.
bool parseId(std::string_view text, std::uint32_t& id)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    boost::interprocess::ibufferstream in(text.data(), text.size());
    in >> std::dec >> id;
    return !in.fail();
}

}  // namespace

bool FileContainerStorage::getAvailableTocsFromRange(std::vector<TocEntry>& list, std::int64_t offset,
                                                     std::int64_t length)
{
    if (!isOpen())
        return false;
    const std::int64_t p0 = std::max<std::int64_t>(getPosition(), 0);
    const bool ok = walkChain(list, offset, length);
    restorePosition(p0);
    return ok;
}

bool FileContainerStorage::walkChain(std::vector<TocEntry>& list, std::int64_t offset, std::int64_t length)
{
    const auto failure = [&](std::string_view what) {
        return fail(
            fmt::format("Error: getAvailableTocsFromRange failed ({}), range offset = {}, length = {}", what,
                        offset, length));
    };
    if (offset < 0 || length < 0)
        return failure("stream error");
    const std::int64_t rangeEnd = length > noLimit - offset ? noLimit : offset + length;
    const std::int64_t total = getTotalSize();
    const std::int64_t end = std::min(rangeEnd, total);
    // A region or payload beyond the range's end, or beyond the container's.
    const auto beyond = [&](std::uint64_t last) {
        return failure(last > static_cast<std::uint64_t>(total) ? "stream seek data error"
                                                                : "stream read outside range error");
    };

    seek(offset, originBegin);
    if (!isReady(*this) || offset > end)
        return failure("stream error");
    std::int64_t position = offset;
    cf::HeaderBlock block{};
    const auto readBlock = [&] {
        const auto want =
            static_cast<std::uint32_t>(std::min<std::int64_t>(end - position, cf::headerBlockSize));
        return want == 0 ? 0 : read(block.data(), want);
    };
    std::uint32_t got = readBlock();
    if (got == 0)
        return failure("stream read error");
    while (got == cf::headerBlockSize && cf::isHeaderBlock(block.data())) {
        const std::uint32_t payload = cf::loadU32(block.data() + cf::blockPayloadOffset);
        const std::uint64_t next = static_cast<std::uint64_t>(position) + cf::headerBlockSize + payload;
        if (next > static_cast<std::uint64_t>(end))
            return failure("stream seek error");
        if (payload != 0) {
            seek(std::int64_t{payload}, originCurrent);
            if (!isReady(*this))
                return failure("stream seek error");
        }
        position = static_cast<std::int64_t>(next);
        got = readBlock();
        // Header blocks and nothing else: a container without items.
        if (got == 0)
            return isReady(*this);
    }
    seek(position, originBegin);

    std::uint8_t record[cf::largeRecordSize];
    for (;;) {
        const std::int64_t available = end - position;
        if (available < static_cast<std::int64_t>(cf::smallRecordSize))
            return true;  // a partial record ends the chain
        if (read(record, cf::smallRecordSize) != cf::smallRecordSize)
            return failure("stream read data error");
        const std::uint32_t kind = cf::loadU32(record);
        const std::uint32_t size = cf::recordSizeOfKind(kind);
        if (size > cf::smallRecordSize) {
            if (available < static_cast<std::int64_t>(size))
                return true;
            if (read(record + cf::smallRecordSize, size - cf::smallRecordSize) != size - cf::smallRecordSize)
                return failure("stream read data error");
        }
        if (!cf::isTocRecord(record))
            return failure("stream read marker error");

        TocEntry entry;
        entry.regionOffset = position;
        entry.itemCount = cf::loadU32(record + cf::tocItemCountOffset);
        entry.hasMapping = (cf::loadU32(record + cf::tocFlagsOffset) & cf::tocHasMappingTable) != 0;
        entry.dataAreaSize = cf::loadU64(record + cf::tocDataSizeOffset);
        entry.recordKind = kind;
        std::uint64_t bytes = 0;
        const bool fits = regionBytes(entry.itemCount, size, entry.hasMapping, entry.dataAreaSize, bytes);
        if (!fits || bytes > static_cast<std::uint64_t>(end - position))
            return beyond(!fits || bytes > static_cast<std::uint64_t>(noLimit - position)
                              ? std::numeric_limits<std::uint64_t>::max()
                              : static_cast<std::uint64_t>(position) + bytes);
        if (entry.hasMapping) {
            // Within the region, so no larger than the file.
            std::vector<std::uint8_t> table(static_cast<std::size_t>(entry.mappingBytes()));
            if (readLarge(table.data(), static_cast<std::int64_t>(table.size())) !=
                static_cast<std::int64_t>(table.size()))
                return failure("stream read mapping error");
            entry.mapping.resize(entry.itemCount);
            for (std::size_t i = 0; i < entry.mapping.size(); ++i) {
                entry.mapping[i].index = cf::loadU32(table.data() + 8 * i);
                entry.mapping[i].id = cf::loadU32(table.data() + 8 * i + 4);
            }
        }
        list.push_back(std::move(entry));
        // Every region takes at least two records, so the chain always moves on and ends.
        position += static_cast<std::int64_t>(bytes);
        seek(position, originBegin);
        if (!isReady(*this))
            return failure("stream seek data error");
        if (position == end)
            return true;
    }
}

bool FileContainerStorage::checkIntegrity()
{
    if (!isOpen())
        return false;
    const std::int64_t p0 = std::max<std::int64_t>(getPosition(), 0);
    bool ok = m_tocs.empty() ? FileContainerParser::getAvailableTocsFromRange() : true;
    for (const TocEntry& toc : m_tocs) {
        const std::int64_t data = toc.dataAreaOffset();
        for (const std::int64_t target :
             {toc.regionOffset, data, data + static_cast<std::int64_t>(toc.dataAreaSize)}) {
            seek(target, originBegin);
            if (!isReady(*this))
                ok = false;
        }
    }
    restorePosition(p0);
    return ok;
}

bool FileContainerStorage::openContentFromSubpath(const std::string& subpath, std::int32_t version)
{
    deleteChain();
    m_subpath.clear();
    m_lastError.clear();
    const auto failure = [&](std::string_view what) {
        deleteChain();
        m_subpath.clear();
        return failBecause(fmt::format("Error: openContentFromSubpath failed ({} - {}).", subpath, what));
    };
    FileContainerParser* level = this;
    std::string_view rest = subpath;
    for (;;) {
        if (rest.empty() || rest.front() != '<') {
            if (level == this)
                return failure("error/no valid subpath");
            level->buildSubpath(m_subpath);
            return true;
        }
        ItemInformation item;
        ItemLocation location;
        if (rest.size() >= 2 && rest[1] == '<') {
            const std::size_t close = rest.find('>', 2);
            if (close == std::string_view::npos)
                return failure("malformed/no id sep");
            std::uint32_t id = 0;
            if (!parseId(rest.substr(2, close - 2), id))
                return failure("malformed/no id");
            if (!level->findItemById(id, version, item) || !getItemLocation(item, location))
                return failure("error/id not found");
            rest.remove_prefix(close + 1);
        } else {
            const std::size_t next = rest.find('<', 1);
            const std::string name(
                rest.substr(1, next == std::string_view::npos ? std::string_view::npos : next - 1));
            if (!level->findItemByName(name, version, item) || !getItemLocation(item, location))
                return failure("error/name not found");
            rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
        }
        const std::int64_t start = item.start;
        const std::int64_t length = item.length;
        auto child = std::make_unique<FileContainerParser>(this, level, std::move(item), start, length,
                                                           std::string(rest));
        FileContainerParser* below = child.get();
        level->setChild(std::move(child));
        level = below;
    }
}

std::int64_t getContentLength(const FileContainerStorage& container)
{
    const FileContainerParser* innermost = container.getInnermost();
    return innermost == &container ? 0 : innermost->getItem().length;
}

}  // namespace VT::GP
