#pragma once
// One level of an opened container: the chain of tables of contents within a byte range of the
// container storage, and the lookups of items by name or id in it. The container's own level reads
// the whole container; each item opened through a subpath that is itself a container is a further
// level reading that item's bytes, and holds the levels below it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vt/gp/FileContainerFormat.h"

namespace VT::GP {

class FileContainerStorage;

struct MappingEntry {
    std::uint32_t index = 0;  // among the region's item records
    std::uint32_t id = 0;
};

// One table-of-contents region, as the chain walk found it.
struct TocEntry {
    std::int64_t regionOffset = 0;
    std::uint32_t itemCount = 0;
    std::uint64_t dataAreaSize = 0;
    bool hasMapping = false;
    std::vector<MappingEntry> mapping;
    std::uint32_t recordKind = 0;

    std::uint32_t recordSize() const { return containerFormat::recordSizeOfKind(recordKind); }
    std::uint64_t mappingBytes() const { return hasMapping ? std::uint64_t{itemCount} * 8 : 0; }
    // Where item record `index` begins (the end record is record `itemCount`).
    std::int64_t itemRecordOffset(std::uint64_t index) const
    {
        return regionOffset + static_cast<std::int64_t>(recordSize() + mappingBytes() + index * recordSize());
    }
    std::int64_t dataAreaOffset() const { return itemRecordOffset(std::uint64_t{itemCount} + 1); }
};

struct ListedHeaderBlock {
    std::int64_t offset = 0;
    containerFormat::HeaderBlock bytes{};
};

// An item as a lookup found it; a level that stands for no item has the name "/\/\".
struct ItemInformation {
    std::string name = "/\\/\\";
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::array<std::uint32_t, 4> carried{};  // given back as stored
    std::int32_t partIndex = 0;              // the part that holds the first byte
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t regionOffset = 0;
};

// Where an item's bytes lie among the part files.
struct ItemLocation {
    std::int32_t firstPart = 0;
    std::int64_t offsetInFirstPart = 0;
    std::int64_t bytesInFirstPart = 0;
    // The part and in-part offset of the item's last byte; the first part's for an item within it.
    std::int32_t lastPart = 0;
    std::int64_t offsetInLastPart = 0;
    std::int64_t start = 0;
    std::int64_t length = 0;
};

class FileContainerParser {
public:
    // As a version: the newest one.
    static constexpr std::int32_t newestVersion = -1;

    FileContainerParser(FileContainerStorage* storage, FileContainerParser* parent, ItemInformation item,
                        std::int64_t rangeOffset, std::int64_t rangeLength, std::string remainingSubpath);
    virtual ~FileContainerParser();
    FileContainerParser(const FileContainerParser&) = delete;
    FileContainerParser& operator=(const FileContainerParser&) = delete;

    // Walks the chain of tables of contents over this level's range into its list.
    virtual bool getAvailableTocsFromRange();
    // The item of that id or name with that version (newestVersion: the highest); false while a
    // level below this one is open, when nothing matches, and for an item that does not lie within
    // its region's data area. Names compare exactly, as UTF-8.
    virtual bool findItemById(std::uint32_t id, std::int32_t version, ItemInformation& out);
    virtual bool findItemByName(const std::string& name, std::int32_t version, ItemInformation& out);
    virtual bool findItemLocationById(std::uint32_t id, std::int32_t version, ItemLocation& out);
    virtual bool findItemLocationByName(const std::string& name, std::int32_t version, ItemLocation& out);
    // The subpath that selects this level's item ("<outer<inner"); false for the container's own
    // level, which stands for no item.
    virtual bool buildSubpath(std::string& out) const;
    virtual bool buildParentSubpath(std::string& out) const;

    const std::vector<TocEntry>& getTocs() const { return m_tocs; }
    const std::vector<ListedHeaderBlock>& getHeaderBlocks() const { return m_headerBlocks; }
    const ItemInformation& getItem() const { return m_item; }
    std::int64_t getRangeOffset() const { return m_rangeOffset; }
    std::int64_t getRangeLength() const { return m_rangeLength; }
    const std::string& getRemainingSubpath() const { return m_remainingSubpath; }
    FileContainerParser* getParent() const { return m_parent; }
    FileContainerParser* getChild() const { return m_child.get(); }
    const FileContainerParser* getInnermost() const;

protected:
    // Replaces the levels below this one.
    void setChild(std::unique_ptr<FileContainerParser> child);
    // Deletes the levels below this one, one after the other, however deep they go.
    void deleteChain();

    std::vector<TocEntry> m_tocs;
    std::vector<ListedHeaderBlock> m_headerBlocks;
    ItemInformation m_item;
    std::int64_t m_rangeOffset = 0;
    std::int64_t m_rangeLength = 0;
    std::string m_remainingSubpath;

private:
    friend class FileContainerStorage;
    struct Match;
    bool findItem(const Match& match, std::int32_t version, ItemInformation& out);

    FileContainerStorage* m_storage;
    FileContainerParser* m_parent;
    std::unique_ptr<FileContainerParser> m_child;
};

}  // namespace VT::GP
