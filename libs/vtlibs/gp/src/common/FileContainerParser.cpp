#include "vt/gp/FileContainerParser.h"

#include "os/core/LittleEndian.h"
#include "vt/gp/FileContainerStorage.h"
#include "vt/gp/Utf.h"

#include <algorithm>
#include <optional>

namespace VT::GP {
namespace containerFormat {

bool isTocRecord(const std::uint8_t* record)
{
    return loadU32(record + 4) == 0 && loadU32(record + 8) == tocFilledWord &&
           loadU32(record + 12) == tocFilledWord && startsWith(record + tocMarkerOffset, tocMarker);
}

bool isHeaderBlock(const std::uint8_t* block) { return startsWith(block, headerBlockMarker); }

}  // namespace containerFormat

namespace cf = containerFormat;

namespace {

bool isReady(const IStorage& s)
{
    return s.getState() == IStorage::stateOpen || s.getState() == IStorage::stateEndReached;
}

struct ItemRecord {
    std::uint64_t dataOffset = 0;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::array<std::uint32_t, 4> carried{};
    std::vector<std::uint8_t> bytes;

    std::string name() const
    {
        std::u16string units;
        for (std::size_t i = cf::itemNameOffset; i + 1 < bytes.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(os::readLe16(&bytes[i]));
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        return toUtf8(units);
    }
};

bool readRecord(FileContainerStorage& s, std::uint32_t size, ItemRecord& out)
{
    out.bytes.resize(size);
    if (s.read(out.bytes.data(), size) != size)
        return false;
    const std::uint8_t* p = out.bytes.data();
    out.dataOffset = cf::loadU64(p + cf::itemDataOffsetOffset);
    out.id = cf::loadU32(p + cf::itemIdOffset);
    out.version = cf::loadU32(p + cf::itemVersionOffset);
    for (std::size_t i = 0; i < 4; ++i)
        out.carried[i] = cf::loadU32(p + cf::itemCarriedOffset + 4 * i);
    return true;
}

}  // namespace

struct FileContainerParser::Match {
    bool byId = false;
    std::uint32_t id = 0;
    std::string name;

    bool operator()(const ItemRecord& r) const { return byId ? r.id == id : r.name() == name; }
};

FileContainerParser::FileContainerParser(FileContainerStorage* storage, FileContainerParser* parent,
                                         ItemInformation item, std::int64_t rangeOffset,
                                         std::int64_t rangeLength, std::string remainingSubpath)
    : m_item(std::move(item)),
      m_rangeOffset(rangeOffset),
      m_rangeLength(rangeLength),
      m_remainingSubpath(std::move(remainingSubpath)),
      m_storage(storage),
      m_parent(parent)
{
}

FileContainerParser::~FileContainerParser() { deleteChain(); }

void FileContainerParser::deleteChain()
{
    std::unique_ptr<FileContainerParser> level = std::move(m_child);
    while (level) {
        std::unique_ptr<FileContainerParser> below = std::move(level->m_child);
        level.reset();
        level = std::move(below);
    }
}

void FileContainerParser::setChild(std::unique_ptr<FileContainerParser> child)
{
    deleteChain();
    m_child = std::move(child);
}

const FileContainerParser* FileContainerParser::getInnermost() const
{
    const FileContainerParser* level = this;
    while (level->m_child)
        level = level->m_child.get();
    return level;
}

bool FileContainerParser::getAvailableTocsFromRange()
{
    return m_storage != nullptr && m_storage->getAvailableTocsFromRange(m_tocs, m_rangeOffset, m_rangeLength);
}

bool FileContainerParser::findItemById(std::uint32_t id, std::int32_t version, ItemInformation& out)
{
    Match match;
    match.byId = true;
    match.id = id;
    return findItem(match, version, out);
}

bool FileContainerParser::findItemByName(const std::string& name, std::int32_t version, ItemInformation& out)
{
    Match match;
    match.name = name;
    return findItem(match, version, out);
}

bool FileContainerParser::findItemLocationById(std::uint32_t id, std::int32_t version, ItemLocation& out)
{
    ItemInformation item;
    return findItemById(id, version, item) && m_storage->getItemLocation(item, out);
}

bool FileContainerParser::findItemLocationByName(const std::string& name, std::int32_t version,
                                                 ItemLocation& out)
{
    ItemInformation item;
    return findItemByName(name, version, item) && m_storage->getItemLocation(item, out);
}

bool FileContainerParser::findItem(const Match& match, std::int32_t version, ItemInformation& out)
{
    FileContainerStorage* s = m_storage;
    if (m_child || s == nullptr || !s->isOpen())
        return false;
    if (m_tocs.empty() && !getAvailableTocsFromRange())
        return false;

    struct Best {
        ItemRecord record;
        std::int64_t start = 0;
        std::int64_t length = 0;
        std::int64_t regionOffset = 0;
    };
    std::optional<Best> best;
    const auto wanted = static_cast<std::uint32_t>(version);
    const auto versionMatches = [&](const ItemRecord& r) {
        return version == newestVersion || r.version == wanted;
    };
    bool corrupt = false;
    // `record` is item `index` of `toc`; `next` is read to find where its bytes end.
    const auto consider = [&](const TocEntry& toc, const ItemRecord& record, const ItemRecord& next) {
        const std::uint64_t end = next.dataOffset != 0 ? next.dataOffset : toc.dataAreaSize;
        // The walk knows the data area lies within the container; the item must lie within it.
        if (record.dataOffset > end || end > toc.dataAreaSize) {
            corrupt = true;
            return;
        }
        if (best && best->record.version >= record.version)
            return;
        Best b;
        b.record = record;
        b.start = toc.dataAreaOffset() + static_cast<std::int64_t>(record.dataOffset);
        b.length = static_cast<std::int64_t>(end - record.dataOffset);
        b.regionOffset = toc.regionOffset;
        best = std::move(b);
    };
    const auto done = [&] { return best && version != newestVersion && best->record.version == wanted; };

    ItemRecord record;
    ItemRecord next;
    for (const TocEntry& toc : m_tocs) {
        if (done() || corrupt)
            break;
        const std::uint32_t r = toc.recordSize();
        if (match.byId && toc.hasMapping) {
            const auto it =
                std::lower_bound(toc.mapping.begin(), toc.mapping.end(), match.id,
                                 [](const MappingEntry& e, std::uint32_t id) { return e.id < id; });
            if (it == toc.mapping.end() || it->id != match.id)
                continue;
            // An index outside the region would read another region's bytes as this item.
            if (it->index >= toc.itemCount) {
                corrupt = true;
                break;
            }
            s->seek(toc.itemRecordOffset(it->index), IStorage::originBegin);
            if (!isReady(*s) || !readRecord(*s, r, record) || !readRecord(*s, r, next)) {
                corrupt = true;
                break;
            }
            if (versionMatches(record) && match(record))
                consider(toc, record, next);
            continue;
        }
        s->seek(toc.itemRecordOffset(0), IStorage::originBegin);
        if (!isReady(*s) || (toc.itemCount != 0 && !readRecord(*s, r, record))) {
            corrupt = true;
            break;
        }
        for (std::uint32_t index = 0; index < toc.itemCount && !done() && !corrupt; ++index) {
            // Every record but the end record is followed by one more.
            if (!readRecord(*s, r, next)) {
                corrupt = true;
                break;
            }
            if (versionMatches(record) && match(record))
                consider(toc, record, next);
            std::swap(record, next);
        }
    }
    if (corrupt)
        return s->fail("Error: item lookup failed (an item record lies outside its table of contents)");
    if (!best)
        return false;
    std::int64_t partIndex = 0;
    std::int64_t partStart = 0;
    if (!s->locate(best->start, partIndex, partStart))
        return s->fail("Error: item lookup failed (no part holds the item)");
    out.name = best->record.name();
    out.id = best->record.id;
    out.version = best->record.version;
    out.carried = best->record.carried;
    out.partIndex = static_cast<std::int32_t>(partIndex);
    out.start = best->start;
    out.length = best->length;
    out.regionOffset = best->regionOffset;
    return true;
}

bool FileContainerParser::buildSubpath(std::string& out) const
{
    out.clear();
    // The container's own level stands for no item and adds nothing.
    for (const FileContainerParser* level = this; level != nullptr && level->m_parent != nullptr;
         level = level->m_parent)
        out.insert(0, "<" + level->m_item.name);
    return out.size() > 1;
}

bool FileContainerParser::buildParentSubpath(std::string& out) const
{
    if (m_parent == nullptr) {
        out.clear();
        return false;
    }
    return m_parent->buildSubpath(out);
}

}  // namespace VT::GP
