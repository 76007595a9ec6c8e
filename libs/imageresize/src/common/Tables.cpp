// Compiled with -ffp-contract=off: a fused multiply-add here would move positions that fall exactly on a
// source pixel (3x enlargement: 1.5 * (1/3) - 0.5) just below it and change indexes and weights.
#include "common/Tables.h"

#include <cmath>

namespace VT::ImageResize::DETAIL {

void nearestIndexes(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t dst, std::int32_t* indexes)
{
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
    EdgeCounts counts;
    for (std::int32_t i = 0; i < dst; ++i) {
        const double scaled = (static_cast<double>(i) + 0.5) * ratio;
        const double p = scaled - 0.5;
        const double index = std::floor(p);
        const double fraction = (p - index) * 16384.0;
        const auto weight = static_cast<std::int32_t>(fraction + 1e-7);
        indexes[i] = static_cast<std::int32_t>(index);
        if (weightStride == 1) {
            weights[i] = static_cast<std::uint16_t>(weight);
        } else {
            weights[2 * i] = static_cast<std::uint16_t>(16384 - weight);
            weights[2 * i + 1] = static_cast<std::uint16_t>(weight);
        }
        if (p < 0.0)
            ++counts.leading;
        if (p >= last)
            ++counts.trailing;
    }
    return counts;
}

std::int32_t windowBase(std::int32_t srcReduced, std::int32_t dstReduced, std::int32_t position)
{
    const double ratio = static_cast<double>(srcReduced) / static_cast<double>(dstReduced);
    return static_cast<std::int32_t>(std::floor(static_cast<double>(position) * ratio));
}

}  // namespace VT::ImageResize::DETAIL
