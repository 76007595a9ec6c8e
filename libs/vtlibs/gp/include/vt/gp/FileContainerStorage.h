#pragma once
// A container file opened as one storage over its part files ("pack.bin", "pack.part1",
// "pack.part2", ... in one folder), which is also the container's own table-of-contents level. A
// subpath ("<name", "<<id>", one segment per nesting level) selects an item, which may itself be a
// container. In a writable mode the bytes are split over parts of a fixed size and a header block
// keeps the part count. Failures never throw: they answer false and leave a description.
#include <cstdint>
#include <string>
#include <vector>

#include "vt/gp/FileContainerParser.h"
#include "vt/gp/FileStorage.h"
#include "vt/gp/MultiPartStorage.h"
#include "vt/gp/Path.h"

namespace VT::GP {

struct FileType;

class FileContainerStorage : public MultiPartStorage<FileStorage>, public FileContainerParser {
public:
    FileContainerStorage();
    ~FileContainerStorage() override;

    bool isOpen() const override { return !m_baseName.empty(); }

    // Opens the container named by the path's full path (mode 1 reads; 2 and 3 also write, and
    // create a missing container) and then the item its subpath selects. An existing file that is
    // not a container opens as a container of one part. A container is refused when a part it lists
    // is missing or its chain of tables of contents does not hold together. The flag is not used.
    virtual bool open(const Path& path, std::int32_t mode, bool unused, std::int64_t partSizeLimit);
    // Counts beyond 32 bits, moved in chunks.
    virtual std::int64_t readLarge(void* buffer, std::int64_t count);
    virtual std::int64_t writeLarge(const void* buffer, std::int64_t count);
    // "pack.bin" for part 0, "pack.part<i>" for the others; empty while closed.
    virtual std::string getPartFileName(std::int32_t index) const;
    // False for an empty item or one whose bytes the parts do not hold.
    virtual bool getItemLocation(const ItemInformation& item, ItemLocation& out);

    bool openPart(std::int32_t index) override;
    void closeAll() override;
    void flush() override;
    // Sizes are the part-size limit in a writable mode, else the part files' sizes. An offset on the
    // boundary of two parts belongs to the later one.
    bool locate(std::int64_t offset, std::int64_t& partIndex, std::int64_t& partStart) override;
    std::int64_t getPartSize(std::int32_t index) override;

    // Whether the file starts with a header block or a table-of-contents record; with a list, the
    // header blocks at its start are copied into it.
    static bool probe(const Path& path, std::vector<ListedHeaderBlock>* blocks);
    // Splits a full path into folder, base name and extension.
    void setBasePath(const std::string& fullPath);
    std::string getPartPath(std::int32_t index) const;

    // Resolves a subpath level by level from the container's own one, replacing the levels opened
    // before; on failure none is left.
    bool openContentFromSubpath(const std::string& subpath, std::int32_t version = newestVersion);

    // Reads the header blocks at the start of the container again.
    void rescanHeaderBlocks();
    // Writes the part count (and the caller value, -1 keeping the stored one) into the
    // part-information block, and a non-empty name of at most 33 UTF-16 units into every content
    // block. Nothing to do in a read-only mode.
    bool commit(std::int32_t callerValue, const std::string& name);

    using FileContainerParser::getAvailableTocsFromRange;
    // The chain walk over [offset, offset + length) of this storage; every region must lie within
    // the range and the container, after the one before it.
    bool getAvailableTocsFromRange(std::vector<TocEntry>& list, std::int64_t offset, std::int64_t length);
    // Walks the chain when it has not been walked, and checks that every region can be reached.
    bool checkIntegrity();

    void setPartLock(std::int32_t lock) { m_partLock = lock; }
    std::int32_t getPartLock() const { return m_partLock; }
    const std::string& getFolder() const { return m_folder; }
    const std::string& getBaseName() const { return m_baseName; }
    const std::string& getExtension() const { return m_extension; }
    const std::string& getSubpath() const { return m_subpath; }
    const FileType* getFileType() const { return m_fileType; }
    std::int32_t getCallerValue() const { return m_callerValue; }
    // The description of the last failure, followed by those of the failures that caused it; empty
    // when nothing failed since the last open or subpath resolution began.
    const std::string& getLastError() const { return m_lastError; }

private:
    friend class FileContainerParser;

    // Records the description, puts the storage in error and answers false.
    bool fail(std::string description);
    // The same, with the description of the failure that caused it appended.
    bool failBecause(std::string description);
    // The same, and the container is closed again.
    bool failOpen(std::string description);
    // Every part the container lists must be there: a hostile count never becomes a list that size.
    bool listedPartsExist(std::uint32_t partCount);
    bool walkChain(std::vector<TocEntry>& list, std::int64_t offset, std::int64_t length);
    // Seeks back to `position`; a storage that was in error or closed before stays in error.
    void restorePosition(std::int64_t position);
    bool writeBlockAt(std::int64_t offset, const containerFormat::HeaderBlock& block);

    std::string m_folder;
    std::string m_baseName;
    std::string m_extension;
    std::string m_subpath;
    const FileType* m_fileType = nullptr;
    std::int32_t m_callerValue = 0;
    std::int32_t m_partLock = FileStorage::lockNone;
    // Where the header blocks end, as the last scan found it.
    std::int64_t m_headerBlocksEnd = 0;
    bool m_committing = false;
    std::string m_lastError;
};

// The length of the innermost item the container's subpath opened; 0 when none is open.
std::int64_t getContentLength(const FileContainerStorage& container);

}  // namespace VT::GP
