// Compiled with -ffp-contract=off: a fused multiply-add here would move positions that fall exactly on a
// source pixel (3x enlargement: 1.5 * (1/3) - 0.5) just below it and change indexes and weights.
#include "common/Tables.h"

namespace VT::ImageResize::DETAIL {

void nearestIndexes(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t dst, std::int32_t* indexes)
{
    // A doubling: (i + 0.5) * 0.5 is exact, and less 1e-10 it still lies above i div 2 and below the next
    // integer, so the index is i div 2 for every i.
    if (srcReduced == 1 && dstReduced == 2) {
        for (std::int32_t i = 0; i < dst; ++i)
            indexes[i] = i >> 1;
        return;
    }
    const double ratio = static_cast<double>(srcReduced) / static_cast<double>(dstReduced);
    for (std::int32_t i = 0; i < dst; ++i) {
        const double position = (static_cast<double>(i) + 0.5) * ratio;
        indexes[i] = static_cast<std::int32_t>(position - 1e-10);
    }
}

EdgeCounts linearTables(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t src, std::int32_t dst,
                        std::int32_t* indexes, std::uint16_t* weights, int weightStride)
{
    const double ratio = static_cast<double>(srcReduced) / static_cast<double>(dstReduced);
    const double last = static_cast<double>(src) - 1.0;
    std::int32_t leading = 0;
    std::int32_t trailing = 0;
    // Branch-free, so that the compiler runs it on vectors: p >= -0.5, so floor(p) is the truncation less one
    // below 0, without a library call.
    const auto position = [&](std::int32_t i, std::int32_t& index, std::int32_t& weight) {
        const double p = (static_cast<double>(i) + 0.5) * ratio - 0.5;
        index = static_cast<std::int32_t>(p) - (p < 0.0 ? 1 : 0);
        weight = static_cast<std::int32_t>((p - static_cast<double>(index)) * 16384.0 + 1e-7);
        leading += p < 0.0 ? 1 : 0;
        trailing += p >= last ? 1 : 0;
    };
    if (weightStride == 1) {
        for (std::int32_t i = 0; i < dst; ++i) {
            std::int32_t weight = 0;
            position(i, indexes[i], weight);
            weights[i] = static_cast<std::uint16_t>(weight);
        }
    } else {
        for (std::int32_t i = 0; i < dst; ++i) {
            std::int32_t weight = 0;
            position(i, indexes[i], weight);
            weights[2 * i] = static_cast<std::uint16_t>(16384 - weight);
            weights[2 * i + 1] = static_cast<std::uint16_t>(weight);
        }
    }
    return {leading, trailing};
}

std::int32_t windowBase(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t position)
{
    const double ratio = static_cast<double>(srcReduced) / static_cast<double>(dstReduced);
    return static_cast<std::int32_t>(static_cast<double>(position) * ratio);  // never negative: the floor
}

}  // namespace VT::ImageResize::DETAIL
