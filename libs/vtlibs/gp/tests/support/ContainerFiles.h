#pragma once
// Container files for tests: the bytes of header blocks, tables of contents and whole containers,
// built by hand from the byte format, and a scratch folder to write them into.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace VT::GP::testing {

struct Item {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t version = 1;
    std::string data;
    std::array<std::uint32_t, 4> carried{};
};

struct Region {
    std::vector<Item> items;
    bool mapping = false;
    std::uint32_t recordKind = 0;  // 1: records of 640 bytes
};

// A 256-byte header block with the marker.
std::string headerBlock(std::uint32_t type, std::uint32_t payloadLength, const std::u16string& name = {},
                        std::uint32_t partCount = 0, std::uint32_t callerValue = 0);
// A table-of-contents record (padded to its kind's size) with the given fields.
std::string tocRecord(std::uint32_t itemCount, std::uint32_t flags, std::uint64_t dataAreaSize,
                      std::uint32_t recordKind = 0);
std::string itemRecord(std::uint64_t dataOffset, std::uint32_t id, std::uint32_t version,
                       const std::string& name, std::uint32_t recordSize = 160);
// A whole region: record, mapping table (sorted by id), item records, end record and data.
std::string region(const Region& r);
// Header blocks (a content block named `contentName` with a payload, then a part-information block
// for one part) followed by the regions; without a header, the regions alone.
std::string container(const std::vector<Region>& regions, bool withHeader = true,
                      const std::u16string& contentName = u"drums", const std::string& payload = "payload");
// The little-endian 32-bit number at `offset`.
std::uint32_t u32At(const std::string& bytes, std::size_t offset);

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const;
    std::string contentOf(const std::string& name) const;
    bool has(const std::string& name) const;

private:
    std::string m_path;
};

// With VT_GP_CONTAINER_SEEDS naming a folder, the bytes are also written there: the container fuzz
// target's corpus is seeded this way from the containers the tests make.
void keepAsFuzzSeed(const std::string& name, const std::string& bytes);

}  // namespace VT::GP::testing
