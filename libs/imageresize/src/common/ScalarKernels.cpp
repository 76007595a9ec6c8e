// The arithmetic pixel by pixel, without row buffers: the reference every level's kernels must match.
#include <algorithm>
#include <cstring>

#include "common/Kernels.h"

namespace VT::ImageResize::DETAIL {

namespace {

void nearestScalar(const NearestJob& job)
{
    for (std::int32_t i = 0; i < job.height; ++i) {
        const std::uint8_t* s = job.src + job.rowOffsets[i] * job.srcStep;
        std::uint8_t* d = job.dst + i * job.dstStep;
        for (std::int32_t j = 0; j < job.width; ++j)
            std::memcpy(d + 4 * j, s + job.columnOffsets[j], 4);
    }
}

void linearInteriorScalar(const LinearJob& job)
{
    for (std::int32_t i = job.rowBegin; i < job.rowEnd; ++i) {
        const std::uint8_t* upper = job.src + job.rowOffsets[i] * job.srcStep;
        const std::uint8_t* lower = upper + job.srcStep;
        const std::int32_t wy = job.rowWeights[i];
        std::uint8_t* d = job.dst + i * job.dstStep;
        for (std::int32_t j = job.columnBegin; j < job.columnEnd; ++j) {
            const std::int32_t o = job.columnOffsets[j];
            const std::int32_t w0 = job.columnWeights[2 * j];
            const std::int32_t w1 = job.columnWeights[2 * j + 1];
            for (int ch = 0; ch < 4; ++ch) {
                const std::int32_t h0 = (w0 * upper[o + ch] + w1 * upper[o + 4 + ch] + 128) >> 8;
                const std::int32_t h1 = (w0 * lower[o + ch] + w1 * lower[o + 4 + ch] + 128) >> 8;
                const std::int32_t out = (wy * h1 + (16384 - wy) * h0 + (1 << 19)) >> 20;
                d[4 * j + ch] = static_cast<std::uint8_t>(std::clamp(out, 0, 255));
            }
        }
    }
}

}  // namespace

const KernelSet scalarKernels = {"scalar", nearestScalar, linearInteriorScalar};

}  // namespace VT::ImageResize::DETAIL
