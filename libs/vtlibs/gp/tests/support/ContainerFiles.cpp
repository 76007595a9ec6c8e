#include "support/ContainerFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "vt/gp/FileContainerFormat.h"

namespace VT::GP::testing {
namespace cf = containerFormat;
namespace fs = std::filesystem;

namespace {

void put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

void put64(std::string& s, std::size_t at, std::uint64_t v)
{
    put32(s, at, static_cast<std::uint32_t>(v));
    put32(s, at + 4, static_cast<std::uint32_t>(v >> 32));
}

void putName(std::string& s, std::size_t at, const std::u16string& name, std::size_t room)
{
    for (std::size_t i = 0; i < name.size() && 2 * i + 1 < room; ++i) {
        s[at + 2 * i] = static_cast<char>(name[i] & 0xFF);
        s[at + 2 * i + 1] = static_cast<char>(name[i] >> 8);
    }
}

std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

std::string headerBlock(std::uint32_t type, std::uint32_t payloadLength, const std::u16string& name,
                        std::uint32_t partCount, std::uint32_t callerValue)
{
    std::string b(cf::headerBlockSize, '\0');
    std::copy(cf::headerBlockMarker.begin(), cf::headerBlockMarker.end(), b.begin());
    putName(b, cf::blockNameOffset, name, cf::blockNameBytes);
    put32(b, cf::blockTypeOffset, type);
    put32(b, cf::blockCallerValueOffset, callerValue);
    put32(b, cf::blockPartCountOffset, partCount);
    put32(b, cf::blockPayloadOffset, payloadLength);
    return b;
}

std::string tocRecord(std::uint32_t itemCount, std::uint32_t flags, std::uint64_t dataAreaSize,
                      std::uint32_t recordKind)
{
    std::string r(cf::recordSizeOfKind(recordKind), '\0');
    put32(r, 0, recordKind);
    put32(r, 8, cf::tocFilledWord);
    put32(r, 12, cf::tocFilledWord);
    put32(r, cf::tocItemCountOffset, itemCount);
    put32(r, cf::tocFlagsOffset, flags);
    put64(r, cf::tocDataSizeOffset, dataAreaSize);
    std::copy(cf::tocMarker.begin(), cf::tocMarker.end(), r.begin() + cf::tocMarkerOffset);
    return r;
}

std::string itemRecord(std::uint64_t dataOffset, std::uint32_t id, std::uint32_t version,
                       const std::string& name, std::uint32_t recordSize)
{
    std::string r(recordSize, '\0');
    put64(r, cf::itemDataOffsetOffset, dataOffset);
    put32(r, cf::itemIdOffset, id);
    put32(r, cf::itemVersionOffset, version);
    putName(r, cf::itemNameOffset, utf16(name), recordSize - cf::itemNameOffset - 2);
    return r;
}

std::string region(const Region& reg)
{
    const std::uint32_t size = cf::recordSizeOfKind(reg.recordKind);
    std::string data;
    std::string records;
    for (const Item& item : reg.items) {
        std::string rec = itemRecord(data.size(), item.id, item.version, item.name, size);
        for (std::size_t i = 0; i < 4; ++i)
            put32(rec, cf::itemCarriedOffset + 4 * i, item.carried[i]);
        records += rec;
        data += item.data;
    }
    records += itemRecord(data.size(), 0, 0, "", size);
    std::string mapping;
    if (reg.mapping) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> byId;
        for (std::size_t i = 0; i < reg.items.size(); ++i)
            byId.emplace_back(reg.items[i].id, static_cast<std::uint32_t>(i));
        std::sort(byId.begin(), byId.end());
        for (const auto& [id, index] : byId) {
            std::string e(8, '\0');
            put32(e, 0, index);
            put32(e, 4, id);
            mapping += e;
        }
    }
    return tocRecord(static_cast<std::uint32_t>(reg.items.size()), reg.mapping ? cf::tocHasMappingTable : 0,
                     data.size(), reg.recordKind) +
           mapping + records + data;
}

std::string container(const std::vector<Region>& regions, bool withHeader, const std::u16string& contentName,
                      const std::string& payload)
{
    std::string bytes;
    if (withHeader) {
        bytes += headerBlock(cf::blockTypeContent, static_cast<std::uint32_t>(payload.size()), contentName) +
                 payload;
        bytes += headerBlock(cf::blockTypePartInformation, 0, {}, 1);
    }
    for (const Region& r : regions)
        bytes += region(r);
    return bytes;
}

std::uint32_t u32At(const std::string& bytes, std::size_t offset)
{
    return cf::loadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = (fs::temp_directory_path() / "vt-container-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void ScratchFolder::put(const std::string& name, const std::string& bytes) const
{
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << bytes;
}

std::string ScratchFolder::contentOf(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchFolder::has(const std::string& name) const { return fs::exists(file(name)); }

void keepAsFuzzSeed(const std::string& name, const std::string& bytes)
{
    const char* folder = std::getenv("VT_GP_CONTAINER_SEEDS");
    if (folder == nullptr || *folder == '\0')
        return;
    std::ofstream(fs::path(folder) / name, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace VT::GP::testing
