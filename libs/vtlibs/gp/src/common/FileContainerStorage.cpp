#include "vt/gp/FileContainerStorage.h"

#include "PathContainer.h"
#include "vt/gp/FileType.h"
#include "vt/gp/Utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace VT::GP {
namespace cf = containerFormat;

namespace {

constexpr std::int64_t chunk = std::numeric_limits<std::uint32_t>::max();
// The name field of a content block holds 33 UTF-16 units.
constexpr std::size_t maxNameUnits = cf::blockNameBytes / 2;

bool isReady(const IStorage& s)
{
    return s.getState() == IStorage::stateOpen || s.getState() == IStorage::stateEndReached;
}

std::uint32_t blockType(const cf::HeaderBlock& b) { return cf::loadU32(b.data() + cf::blockTypeOffset); }

}  // namespace

FileContainerStorage::FileContainerStorage()
    : FileContainerParser(this, nullptr, ItemInformation{}, 0, noLimit, std::string())
{
}

FileContainerStorage::~FileContainerStorage() { FileContainerStorage::closeAll(); }

bool FileContainerStorage::fail(std::string description)
{
    m_lastError = std::move(description);
    m_state = stateError;
    return false;
}

bool FileContainerStorage::failBecause(std::string description)
{
    // The failure that led to this one, if any happened since the operation began, tells why.
    if (!m_lastError.empty())
        description += " " + m_lastError;
    return fail(std::move(description));
}

bool FileContainerStorage::failOpen(std::string description)
{
    failBecause(std::move(description));
    closeAll();
    return false;
}

void FileContainerStorage::restorePosition(std::int64_t position)
{
    const bool bad = m_state == stateError || m_state == stateClosed;
    seek(position, originBegin);
    if (bad)
        m_state = stateError;
}

bool FileContainerStorage::probe(const Path& path, std::vector<ListedHeaderBlock>* blocks)
{
    FileStorage file;
    if (!file.open(path, modeRead, FileStorage::lockNone) || !file.isOpen())
        return false;
    ListedHeaderBlock block;
    std::uint32_t got = file.read(block.bytes.data(), cf::headerBlockSize);
    if (blocks != nullptr) {
        while (got == cf::headerBlockSize && cf::isHeaderBlock(block.bytes.data())) {
            blocks->push_back(block);
            const std::uint32_t payload = cf::loadU32(block.bytes.data() + cf::blockPayloadOffset);
            if (payload != 0) {
                file.seek(std::int64_t{payload}, originCurrent);
                if (!isReady(file))
                    return false;
            }
            block.offset += static_cast<std::int64_t>(cf::headerBlockSize) + payload;
            got = file.read(block.bytes.data(), cf::headerBlockSize);
        }
        if (!blocks->empty())
            return true;
    } else if (got == cf::headerBlockSize && cf::isHeaderBlock(block.bytes.data())) {
        return true;
    }
    file.seek(std::int64_t{0}, originBegin);
    std::uint8_t record[cf::largeRecordSize] = {};
    if (file.read(record, cf::smallRecordSize) != cf::smallRecordSize)
        return false;
    const std::uint32_t size = cf::recordSizeOfKind(cf::loadU32(record));
    if (size > cf::smallRecordSize &&
        file.read(record + cf::smallRecordSize, size - cf::smallRecordSize) != size - cf::smallRecordSize)
        return false;
    return cf::isTocRecord(record);
}

void FileContainerStorage::setBasePath(const std::string& fullPath)
{
    const char* separators = Path::separatorFor(fullPath) == '\\' ? "\\/" : "/";
    const std::size_t last = fullPath.find_last_of(separators);
    // A name without a folder stands in the current folder.
    m_folder = last == std::string::npos ? std::string() : fullPath.substr(0, last + 1);
    const std::string name = last == std::string::npos ? fullPath : fullPath.substr(last + 1);
    const std::size_t dot = name.rfind('.');
    // As for paths, a name whose only dot leads it (".pack") is all name.
    if (dot == std::string::npos || dot == 0) {
        m_baseName = name;
        m_extension.clear();
    } else {
        m_baseName = name.substr(0, dot);
        m_extension = name.substr(dot + 1);
    }
}

std::string FileContainerStorage::getPartFileName(std::int32_t index) const
{
    if (!isOpen())
        return {};
    if (index > 0)
        return fmt::format("{}.part{}", m_baseName, index);
    return m_extension.empty() ? m_baseName : m_baseName + "." + m_extension;
}

std::string FileContainerStorage::getPartPath(std::int32_t index) const
{
    return m_folder + getPartFileName(index);
}

bool FileContainerStorage::listedPartsExist(std::uint32_t partCount)
{
    for (std::uint32_t i = 1; i < partCount; ++i) {
        if (i > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
        const Path part(getPartPath(static_cast<std::int32_t>(i)));
        if (isWritable() ? !part.exists() : getFileSize(part) <= 0)
            return false;
    }
    return true;
}

bool FileContainerStorage::open(const Path& path, std::int32_t mode, bool, std::int64_t partSizeLimit)
{
    closeAll();
    m_lastError.clear();
    const std::string& full = path.getFullPath();
    const std::string& subpath = path.getContainerSubpath();
    if (mode < modeRead || mode > modeReadWrite)
        return fail(fmt::format("Error: open failed (mode {}, file: {}).", mode, full));
    mode |= modeRead;
    if ((mode & modeWrite) != 0) {
        // Parts that can hold nothing would be created one after the other for ever.
        if (partSizeLimit <= 0)
            return fail(fmt::format("Error: open failed (part size {}, file: {}).", partSizeLimit, full));
        setPartSizeLimit(partSizeLimit);
    }
    // The file itself, never the item: asking about the item would open this container again.
    const Path file = pathcontainer::containerFile(path);
    const bool writable = (mode & modeWrite) != 0;

    std::vector<ListedHeaderBlock> blocks;
    const bool isContainer = probe(file, &blocks);
    if (!isContainer && !writable && !file.exists()) {
        setBasePath(std::string());
        m_lastError = fmt::format("Error: open failed (new file: {0}, subpath: {1}).", full, subpath);
        return false;
    }
    m_openMode = mode;
    m_state = stateOpen;
    setBasePath(full);
    m_subpath = subpath;
    m_fileType = fileTypeOrUnknown(path.getFileType());
    if (isContainer) {
        m_headerBlocks = std::move(blocks);
        std::uint32_t partCount = 1;
        for (const ListedHeaderBlock& b : m_headerBlocks) {
            if (blockType(b.bytes) == cf::blockTypePartInformation) {
                partCount =
                    std::max<std::uint32_t>(cf::loadU32(b.bytes.data() + cf::blockPartCountOffset), 1);
                m_callerValue =
                    static_cast<std::int32_t>(cf::loadU32(b.bytes.data() + cf::blockCallerValueOffset));
                break;
            }
        }
        if (!listedPartsExist(partCount))
            return failOpen(fmt::format("Error: open failed - missing part (existing file: {0}, parts: {1}).",
                                        full, partCount));
        m_parts.resize(partCount);
        if (!checkIntegrity())
            return failOpen(fmt::format("Error: open failed - integrity check (existing file: {0}).", full));
        if (!openPart(0))
            return failOpen(fmt::format("Error: open failed - open part (existing file: {0}).", full));
    } else {
        m_parts.resize(1);
        if (!openPart(0))
            return failOpen(fmt::format("Error: open failed - open part (new file: {0}).", full));
    }
    if (!subpath.empty() && !openContentFromSubpath(subpath, newestVersion)) {
        return failOpen(
            isContainer ? fmt::format("Error: open failed - open subpath (existing file: {0}, subpath: {1}).",
                                      full, subpath)
                        : fmt::format("Error: open failed - open subpath (new file: {0}, subpath: {1}).",
                                      full, subpath));
    }
    return true;
}

bool FileContainerStorage::openPart(std::int32_t index)
{
    if (!isOpen() || index < 0)
        return false;
    if (FileStorage* part = getPart(index); part != nullptr && part->isOpen())
        return true;
    const auto slot = static_cast<std::size_t>(index);
    if (slot >= m_parts.size() && !isWritable())
        return false;
    Path path(getPartPath(index));
    // Part 0 is the container's own file; the others have a type so that writing may create them.
    path.setFileType(index == 0 ? m_fileType : fileTypeOrUnknown(nullptr));
    auto part = std::make_unique<FileStorage>();
    if (!part->open(path, m_openMode, m_partLock))
        return false;
    if (!isWritable() && part->getSize() == 0)
        return false;
    if (m_parts.size() <= slot)
        m_parts.resize(slot + 1);
    m_parts[slot] = std::move(part);
    m_currentPart = index;
    m_currentPartStart = getPartOffset(index);
    return !isWritable() || commit(-1, std::string());
}

void FileContainerStorage::closeAll()
{
    deleteChain();
    m_tocs.clear();
    m_headerBlocks.clear();
    m_folder.clear();
    m_baseName.clear();
    m_extension.clear();
    m_subpath.clear();
    m_fileType = nullptr;
    m_headerBlocksEnd = 0;
    MultiPartStorage<FileStorage>::closeAll();
}

void FileContainerStorage::flush()
{
    if (FileStorage* part = getPart(m_currentPart))
        part->flush();
    m_sizesDirty = true;
}

std::int64_t FileContainerStorage::getPartSize(std::int32_t index)
{
    if (!isOpen())
        return 0;
    // An open part may still hold written bytes that the file does not have yet.
    if (getPart(index) != nullptr)
        return MultiPartStorage<FileStorage>::getPartSize(index);
    return getFileSize(Path(getPartPath(index)));
}

bool FileContainerStorage::locate(std::int64_t offset, std::int64_t& partIndex, std::int64_t& partStart)
{
    partIndex = 0;
    partStart = 0;
    if (!isOpen() || offset < 0)
        return false;
    if (isWritable()) {
        const std::int64_t limit = getPartSizeLimit();
        if (limit <= 0 || offset / limit > std::numeric_limits<std::int32_t>::max())
            return false;
        partIndex = offset / limit;
        partStart = partIndex * limit;
        return true;
    }
    std::int64_t end = 0;
    for (std::size_t k = 0; k < m_parts.size(); ++k) {
        const std::int64_t size = getPartSize(static_cast<std::int32_t>(k));
        if (size <= 0)
            return false;
        if (offset < end + size) {
            partIndex = static_cast<std::int64_t>(k);
            partStart = end;
            return true;
        }
        end += size;
        if (offset == end) {
            if (k + 1 >= m_parts.size())
                return false;
            partIndex = static_cast<std::int64_t>(k) + 1;
            partStart = end;
            return true;
        }
    }
    return false;
}

bool FileContainerStorage::getItemLocation(const ItemInformation& item, ItemLocation& out)
{
    if (!isOpen() || item.length <= 0 || item.start < 0 || item.length > noLimit - item.start)
        return false;
    std::int64_t first = 0;
    std::int64_t firstStart = 0;
    std::int64_t last = 0;
    std::int64_t lastStart = 0;
    if (!locate(item.start, first, firstStart) || !locate(item.start + item.length - 1, last, lastStart))
        return false;
    const std::int64_t firstSize =
        isWritable() ? getPartSizeLimit() : getPartSize(static_cast<std::int32_t>(first));
    out.firstPart = static_cast<std::int32_t>(first);
    out.offsetInFirstPart = item.start - firstStart;
    out.bytesInFirstPart = std::min(item.length, firstSize - out.offsetInFirstPart);
    out.lastPart = static_cast<std::int32_t>(last);
    out.offsetInLastPart = item.start + item.length - 1 - lastStart;
    out.start = item.start;
    out.length = item.length;
    return true;
}

std::int64_t FileContainerStorage::readLarge(void* buffer, std::int64_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int64_t total = 0;
    while (count - total > 0) {
        const auto want = static_cast<std::uint32_t>(std::min(count - total, chunk));
        const std::uint32_t got = read(out + total, want);
        total += got;
        if (got != want)
            break;
    }
    return total;
}

std::int64_t FileContainerStorage::writeLarge(const void* buffer, std::int64_t count)
{
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::int64_t total = 0;
    while (count - total > 0) {
        const auto want = static_cast<std::uint32_t>(std::min(count - total, chunk));
        const std::uint32_t put = write(in + total, want);
        total += put;
        if (put != want)
            break;
    }
    return total;
}

void FileContainerStorage::rescanHeaderBlocks()
{
    m_headerBlocks.clear();
    m_headerBlocksEnd = 0;
    if (!isOpen())
        return;
    const std::int64_t p0 = std::max<std::int64_t>(getPosition(), 0);
    const std::int64_t total = getTotalSize();
    std::int64_t offset = 0;
    seek(std::int64_t{0}, originBegin);
    while (isReady(*this) && offset + static_cast<std::int64_t>(cf::headerBlockSize) <= total) {
        ListedHeaderBlock block;
        block.offset = offset;
        if (read(block.bytes.data(), cf::headerBlockSize) != cf::headerBlockSize ||
            !cf::isHeaderBlock(block.bytes.data()))
            break;
        const std::uint32_t type = blockType(block.bytes);
        const std::uint32_t payload = type == cf::blockTypePartInformation
                                          ? 0
                                          : cf::loadU32(block.bytes.data() + cf::blockPayloadOffset);
        const std::int64_t next = offset + static_cast<std::int64_t>(cf::headerBlockSize) + payload;
        // A payload that runs past the end would have a writable storage create parts to reach it.
        if (next > total)
            break;
        if (type == cf::blockTypePartInformation) {
            m_callerValue =
                static_cast<std::int32_t>(cf::loadU32(block.bytes.data() + cf::blockCallerValueOffset));
            const std::uint32_t count = cf::loadU32(block.bytes.data() + cf::blockPartCountOffset);
            if (count > m_parts.size() && listedPartsExist(count))
                m_parts.resize(count);
        }
        if (type == cf::blockTypeContent || type == cf::blockTypePartInformation)
            m_headerBlocks.push_back(block);
        if (payload != 0)
            seek(next, originBegin);
        offset = next;
        m_headerBlocksEnd = next;
    }
    restorePosition(p0);
}

bool FileContainerStorage::writeBlockAt(std::int64_t offset, const cf::HeaderBlock& block)
{
    seek(offset, originBegin);
    return isReady(*this) && write(block.data(), cf::headerBlockSize) == cf::headerBlockSize;
}

bool FileContainerStorage::commit(std::int32_t callerValue, const std::string& name)
{
    // Writing the block may need a new part, whose opening commits again: that must not recurse.
    if (m_committing)
        return fail("Error: commit failed (already committing).");
    m_committing = true;
    rescanHeaderBlocks();
    if (!isWritable()) {
        m_committing = false;
        return true;
    }
    const std::string file = getPartPath(0);
    const std::int64_t p0 = std::max<std::int64_t>(getPosition(), 0);
    const auto finish = [&](bool ok, std::string failure) {
        if (!ok)
            fail(std::move(failure));
        restorePosition(p0);
        m_committing = false;
        return ok;
    };

    const std::u16string units = toUtf16(name);
    if (units.size() > maxNameUnits)
        return finish(false, fmt::format("Error: commit failed - name longer than {} units (file: {}).",
                                         maxNameUnits, file));
    const ListedHeaderBlock* partInformation = nullptr;
    for (ListedHeaderBlock& b : m_headerBlocks) {
        if (blockType(b.bytes) == cf::blockTypePartInformation) {
            partInformation = &b;
            continue;
        }
        if (name.empty())
            continue;
        std::fill_n(b.bytes.begin() + cf::blockNameOffset, cf::blockNameBytes, std::uint8_t{0});
        for (std::size_t i = 0; i < units.size(); ++i) {
            b.bytes[cf::blockNameOffset + 2 * i] = static_cast<std::uint8_t>(units[i]);
            b.bytes[cf::blockNameOffset + 2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
        }
        if (!writeBlockAt(b.offset, b.bytes))
            return finish(false, fmt::format("Error: commit failed - content block (file: {}).", file));
    }
    // The block goes where it stands, or after the header blocks when nothing follows them yet: a
    // container without one has its first table of contents there.
    const std::int64_t at = partInformation != nullptr ? partInformation->offset : m_headerBlocksEnd;
    if (partInformation == nullptr && at != getTotalSize())
        return finish(
            false, fmt::format("Error: commit failed - no room for the part information (file: {}).", file));
    if (at + static_cast<std::int64_t>(cf::headerBlockSize) > getPartSizeLimit())
        return finish(false,
                      fmt::format("Error: commit failed - the part information does not fit in the first "
                                  "part (file: {}).",
                                  file));
    const std::int32_t value = callerValue == -1 ? m_callerValue : callerValue;
    ListedHeaderBlock block;
    block.offset = at;
    std::copy(cf::headerBlockMarker.begin(), cf::headerBlockMarker.end(), block.bytes.begin());
    cf::storeU32(block.bytes.data() + cf::blockTypeOffset, cf::blockTypePartInformation);
    cf::storeU32(block.bytes.data() + cf::blockCallerValueOffset, static_cast<std::uint32_t>(value));
    cf::storeU32(block.bytes.data() + cf::blockPartCountOffset,
                 static_cast<std::uint32_t>(std::max<std::size_t>(m_parts.size(), 1)));
    if (!writeBlockAt(at, block.bytes))
        return finish(false, fmt::format("Error: commit failed - part information (file: {}).", file));
    if (partInformation != nullptr)
        m_headerBlocks[static_cast<std::size_t>(partInformation - m_headerBlocks.data())] = block;
    else
        m_headerBlocks.push_back(block);
    m_callerValue = value;
    flush();
    return finish(true, std::string());
}

}  // namespace VT::GP
