#pragma once
// The resize record (ResizeSpec) that an initialiser writes into caller memory, and the size queries for that
// memory and for the work buffer of a resize. The caller owns all memory; a record holds addresses of its own
// tables, so it is used where its initialiser wrote it.

#include <cstdint>

#include "vt/imageresize/Types.h"

namespace VT::ImageResize {

inline constexpr std::int32_t resizeSpecMagic = 0x4B617389;

// One axis of a record: sizes, tables and the destination positions that fall outside the source.
struct ResizeSpecAxis {
    std::int32_t srcSize = 0;
    std::int32_t dstSize = 0;
    std::int32_t srcReduced = 0;  // sizes divided by their greatest common divisor
    std::int32_t dstReduced = 0;
    std::int32_t* indexes = nullptr;  // source index per destination position
    void* unusedTable1 = nullptr;
    void* unusedTable2 = nullptr;
    std::uint16_t* weights = nullptr;  // bilinear: Q14 weight per row, or (left, right) pair per column
    std::int32_t unusedWord = 0;
    std::int32_t leading = 0;   // bilinear: positions before source position 0
    std::int32_t trailing = 0;  // bilinear: positions at or beyond source size - reach
};

struct ResizeSpec {
    std::int32_t magic = 0;
    std::int32_t kindCode = 0;  // 13 nearest, 7 bilinear
    std::int32_t kind = 0;      // 1 nearest, 2 bilinear
    std::int32_t reach = 0;     // source pixels the filter reaches beyond its base pixel
    std::int32_t rowBufferPairs = 0;
    std::int32_t antialiasing = 0;
    std::int32_t sides[4] = {};
    ResizeSpecAxis vertical;
    ResizeSpecAxis horizontal;
    std::int32_t fastPath = 0;
};

// The record inside spec memory: at its first 64-byte boundary.
ResizeSpec* resizeSpecIn(void* specMemory);
const ResizeSpec* resizeSpecIn(const void* specMemory);

// Bytes of spec memory and of the (unused) init buffer for a resize of src to dst.
Status getSpecSize(Size srcSize, Size dstSize, Interpolation interpolation, std::int32_t antialiasing,
                   std::int32_t* specSize, std::int32_t* initBufferSize);

// Bytes of work buffer that a resize of (at most) dstSize with this record needs.
Status getBufferSize(const void* specMemory, Size dstSize, std::int32_t channels, std::int32_t* bufferSize);

}  // namespace VT::ImageResize
