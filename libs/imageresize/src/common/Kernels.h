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
    bool stream;                        // stores bypass the cache (level 4 only)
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
    // 16 bytes per window column each, 32-byte aligned: 4 intermediates per column, then room that a level
    // may use for per-call tables.
    std::uint16_t* rowBuffers[2];
    bool stream;  // stores bypass the cache (level 4 only)
};

// The edge bands of a bilinear window whose borders are replicated, in window coordinates: rows [0, top) from
// source row 0 and [height - bottom, height) from the last source row, each interpolated along the row with
// its taps limited to the source's columns; then, in the rows between, columns [0, left) from source column 0
// and [width - right, width) from the last column, interpolated down the column.
struct EdgeJob {
    const std::uint8_t* src;  // source pixel (baseX, baseY)
    std::ptrdiff_t srcStep;
    std::uint8_t* dst;
    std::ptrdiff_t dstStep;
    std::int32_t width;  // window
    std::int32_t height;
    std::int32_t top;
    std::int32_t bottom;
    std::int32_t left;
    std::int32_t right;
    std::int32_t baseX;
    std::int32_t baseY;
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    const std::int32_t* columnIndexes;   // source column per window column
    const std::uint16_t* columnWeights;  // (left, right) Q14 pair per window column
    const std::int32_t* rowIndexes;      // source row per window row
    const std::uint16_t* rowWeights;     // Q14 weight of the lower row per window row
    bool stream;                         // stores bypass the cache
};

struct KernelSet {
    const char* name;
    void (*nearest)(const NearestJob&);
    void (*linearInterior)(const LinearJob&);
    void (*linearEdges)(const EdgeJob&);
    bool bypassesCache;  // large calls may store past the cache
};

inline constexpr int levelCount = 5;

// The portable kernels: the fixed-point arithmetic pixel by pixel, the reference every level must match.
extern const KernelSet scalarKernels;
extern const KernelSet level0Kernels;  // SSE2
extern const KernelSet level1Kernels;  // SSSE3
extern const KernelSet level2Kernels;  // SSE4.1
extern const KernelSet level3Kernels;  // AVX (128-bit, VEX)
extern const KernelSet level4Kernels;  // AVX2

// The edge bands of every vector level, in SSE2 (which every x86-64 processor has).
void vectorLinearEdges(const EdgeJob& job);

const KernelSet& kernelsForLevel(int level);

}  // namespace VT::ImageResize::DETAIL
