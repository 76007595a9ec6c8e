#pragma once
// Where records and work buffers place their parts inside caller memory, and the checks and window set-up
// that both resize operations share.

#include <cstddef>
#include <cstdint>

#include "vt/imageresize/ResizeSpec.h"

namespace VT::ImageResize::DETAIL {

inline constexpr std::int32_t kindNearest = 1;
inline constexpr std::int32_t kindLinear = 2;

inline std::int64_t roundUp32(std::int64_t n) { return (n + 31) & ~std::int64_t{31}; }

inline std::uint8_t* alignUp(void* p, std::uintptr_t alignment)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return static_cast<std::uint8_t*>(p) + ((alignment - address % alignment) % alignment);
}

// Bytes that the record of a nearest (tables 1x) or bilinear (2x) resize to dst needs; -1 when it does not
// fit in a signed 32-bit value.
std::int64_t specBytes(Size dst, int tableFactor);

// Writes the header of a record and sets its table addresses; tables follow the header.
ResizeSpec* writeHeader(void* specMemory, std::int32_t kind, Size src, Size dst);

// A source row of the given width must be addressable with 32-bit byte offsets.
bool sourceWidthFits(std::int32_t srcWidth);

struct Window {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;  // cut to the record
    std::int32_t height = 0;
    bool cut = false;        // the size asked for exceeded the record's destination
    std::int32_t baseX = 0;  // source pixel under the window's top-left corner
    std::int32_t baseY = 0;
    std::int32_t* columnOffsets = nullptr;  // bytes from the base pixel
    std::int32_t* rowOffsets = nullptr;     // rows from the base pixel
    std::uint16_t* rowBuffers[2] = {nullptr, nullptr};
};

// The checks of a resize in their order, then the window, its bases and its offsets in the work buffer.
Status prepareWindow(const std::uint8_t* src, const std::uint8_t* dst, const void* specMemory, void* buffer,
                     Point dstOffset, Size dstSize, std::int32_t kind, const ResizeSpec*& record,
                     Window& window);

}  // namespace VT::ImageResize::DETAIL
