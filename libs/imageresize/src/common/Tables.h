#pragma once
// Index and weight tables and window bases. Built without floating-point contraction, so every code path
// derives the same positions (odd enlargement factors land exactly on source pixels).

#include <cstdint>

namespace VT::ImageResize::DETAIL {

// Nearest: index[i] = trunc((i + 0.5) * (src / dst) - 1e-10) for i in [0, dst).
void nearestIndexes(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t dst,
                    std::int32_t* indexes);

struct EdgeCounts {
    std::int32_t leading = 0;   // positions before source position 0
    std::int32_t trailing = 0;  // positions at or beyond src - 1
};

// Bilinear: p = (i + 0.5) * (src / dst) - 0.5, index floor(p), Q14 weight of the next pixel. weightStride 1
// stores the weight (rows), 2 stores the pair (16384 - weight, weight) (columns).
EdgeCounts linearTables(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t src, std::int32_t dst,
                        std::int32_t* indexes, std::uint16_t* weights, int weightStride);

// floor(position * (src / dst)): the source pixel under a window's first row or column.
std::int32_t windowBase(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t position);

}  // namespace VT::ImageResize::DETAIL
