#pragma once
// The pixel loops behind the resize operations, one set per code path. The level files are compiled for their
// own instruction sets, so this header must stay free of inline functions that the linker could share.

#include <cstddef>
#include <cstdint>

namespace VT::ImageResize::DETAIL {

struct NearestJob {
    const std::uint8_t* src;  // source pixel under the window's top-left corner
    std::ptrdiff_t srcStep;
    std::uint8_t* dst;  // the window's top-left pixel
    std::ptrdiff_t dstStep;
    std::int32_t width;  // window
    std::int32_t height;
    const std::int32_t* columnOffsets;  // byte offset from src per window column (non-decreasing)
    const std::int32_t* rowOffsets;     // source rows from src per window row (non-decreasing)
    bool stream;                        // the call touches more than the cache holds
};

// The interior of a bilinear window: rows [rowBegin, rowEnd) and columns [columnBegin, columnEnd), in window
// coordinates; the tables are indexed by window row and column.
struct LinearJob {
    const std::uint8_t* src;
    std::ptrdiff_t srcStep;
    std::uint8_t* dst;
    std::ptrdiff_t dstStep;
    std::int32_t rowBegin;
    std::int32_t rowEnd;
    std::int32_t columnBegin;
    std::int32_t columnEnd;
    const std::int32_t* columnOffsets;
    const std::int32_t* rowOffsets;
    const std::uint16_t* columnWeights;  // (left, right) Q14 pair per column; each pair sums to 16384
    const std::uint16_t* rowWeights;     // Q14 weight of the lower row, per row
    std::uint16_t* rowBuffers[2];        // 4 intermediates per window column, 32-byte aligned
    bool stream;
};

struct KernelSet {
    const char* name;
    void (*nearest)(const NearestJob&);
    void (*linearInterior)(const LinearJob&);
};

inline constexpr int levelCount = 5;

// The portable kernels: the fixed-point arithmetic pixel by pixel, the reference every level must match.
extern const KernelSet scalarKernels;
extern const KernelSet level0Kernels;  // SSE2
extern const KernelSet level1Kernels;  // SSSE3
extern const KernelSet level2Kernels;  // SSE4.1
extern const KernelSet level3Kernels;  // AVX (128-bit, VEX)
extern const KernelSet level4Kernels;  // AVX2

const KernelSet& kernelsForLevel(int level);

}  // namespace VT::ImageResize::DETAIL
