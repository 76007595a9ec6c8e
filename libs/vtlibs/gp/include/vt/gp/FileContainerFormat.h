#pragma once
// The byte format of container files. All numbers are little-endian; offsets are positions in the
// container's logical byte space (its part files one after the other).
//
// A container starts with zero or more 256-byte header blocks, each followed by its payload, and
// goes on with a chain of table-of-contents regions to its end. A region is a record of R bytes
// (160, or 640 when its first field is 1), an optional mapping table of n 8-byte entries (item
// index, id; sorted by id), n item records and an end record of R bytes each, and the data area.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "os/core/LittleEndian.h"

namespace VT::GP::containerFormat {

inline constexpr std::size_t headerBlockSize = 256;
inline constexpr std::string_view headerBlockMarker = "/\\ VT FC MTD  /\\";
inline constexpr std::string_view tocMarker = "/\\ VT FC TOC  /\\";
static_assert(headerBlockMarker.size() == 16 && tocMarker.size() == 16);

// Header-block fields.
inline constexpr std::size_t blockNameOffset = 66;
inline constexpr std::size_t blockNameBytes = 66;
inline constexpr std::size_t blockTypeOffset = 132;
inline constexpr std::size_t blockCallerValueOffset = 136;
inline constexpr std::size_t blockPartCountOffset = 144;
inline constexpr std::size_t blockPayloadOffset = 148;
inline constexpr std::uint32_t blockTypeContent = 1;
inline constexpr std::uint32_t blockTypePartInformation = 2;

// Table-of-contents record fields.
inline constexpr std::uint32_t smallRecordSize = 160;
inline constexpr std::uint32_t largeRecordSize = 640;
inline constexpr std::uint32_t largeRecordKind = 1;
inline constexpr std::size_t tocItemCountOffset = 16;
inline constexpr std::size_t tocFlagsOffset = 20;
inline constexpr std::size_t tocDataSizeOffset = 24;
inline constexpr std::size_t tocMarkerOffset = 32;
inline constexpr std::uint32_t tocFilledWord = 0xF0F0F0F0;
inline constexpr std::uint32_t tocHasMappingTable = 1;
inline constexpr std::uint32_t mappingEntrySize = 8;

// Item-record fields.
inline constexpr std::size_t itemDataOffsetOffset = 0;
inline constexpr std::size_t itemIdOffset = 8;
inline constexpr std::size_t itemVersionOffset = 12;
inline constexpr std::size_t itemCarriedOffset = 16;
inline constexpr std::size_t itemNameOffset = 32;

using HeaderBlock = std::array<std::uint8_t, headerBlockSize>;

inline std::uint32_t loadU32(const std::uint8_t* p) { return os::readLe32(p); }
inline std::uint64_t loadU64(const std::uint8_t* p) { return os::readLe64(p); }
inline void storeU32(std::uint8_t* p, std::uint32_t v) { os::writeLe32(p, v); }
inline void storeU64(std::uint8_t* p, std::uint64_t v) { os::writeLe64(p, v); }

inline bool startsWith(const std::uint8_t* p, std::string_view marker)
{
    return std::memcmp(p, marker.data(), marker.size()) == 0;
}

// The record size that the first field of a table-of-contents record announces.
inline std::uint32_t recordSizeOfKind(std::uint32_t kind)
{
    return kind == largeRecordKind ? largeRecordSize : smallRecordSize;
}

// A record of at least 48 bytes whose fixed words and marker are in place; its kind plays no part.
bool isTocRecord(const std::uint8_t* record);

bool isHeaderBlock(const std::uint8_t* block);

}  // namespace VT::GP::containerFormat

namespace VT::GP {
using containerFormat::isTocRecord;
}  // namespace VT::GP
