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

// Rounds a Q14 edge value to 8 bits.
inline std::uint8_t roundEdge(std::int32_t v)
{
    return static_cast<std::uint8_t>((v + 8192 + ((v >> 14) & 1)) >> 14);
}

const std::uint8_t* sourceRow(const EdgeJob& job, std::int32_t row)
{
    return job.src + (row - job.baseY) * job.srcStep;
}
std::ptrdiff_t columnByte(const EdgeJob& job, std::int32_t column)
{
    return std::ptrdiff_t{column - job.baseX} * 4;
}

// Window rows [rowBegin, rowEnd), all columns: source row `row` interpolated horizontally, taps clamped to
// the source's first and last columns.
void horizontalBand(const EdgeJob& job, std::int32_t rowBegin, std::int32_t rowEnd, std::int32_t row)
{
    const std::int32_t lastColumn = job.sourceWidth - 1;
    const std::uint8_t* s = sourceRow(job, row);
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        for (std::int32_t j = 0; j < job.width; ++j) {
            const std::int32_t index = job.columnIndexes[j];
            std::int32_t a = index;
            std::int32_t b = index + 1;
            if (index < 0)
                a = b = 0;
            if (index >= lastColumn)
                a = b = lastColumn;
            const std::int32_t w0 = job.columnWeights[2 * j];
            const std::int32_t w1 = job.columnWeights[2 * j + 1];
            const std::uint8_t* pa = s + columnByte(job, a);
            const std::uint8_t* pb = s + columnByte(job, b);
            std::uint8_t* d = job.dst + i * job.dstStep + 4 * j;
            for (int ch = 0; ch < 4; ++ch)
                d[ch] = roundEdge(w0 * pa[ch] + w1 * pb[ch]);
        }
    }
}

// Window rows [rowBegin, rowEnd), columns [columnBegin, columnEnd): source column `column` interpolated
// vertically.
void verticalBand(const EdgeJob& job, std::int32_t rowBegin, std::int32_t rowEnd, std::int32_t columnBegin,
                  std::int32_t columnEnd, std::int32_t column)
{
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        const std::int32_t wy = job.rowWeights[i];
        const std::uint8_t* p0 = sourceRow(job, job.rowIndexes[i]) + columnByte(job, column);
        const std::uint8_t* p1 = p0 + job.srcStep;
        std::uint8_t pixel[4];
        for (int ch = 0; ch < 4; ++ch)
            pixel[ch] = roundEdge(16384 * p0[ch] + (p1[ch] - p0[ch]) * wy);
        for (std::int32_t j = columnBegin; j < columnEnd; ++j)
            std::copy(pixel, pixel + 4, job.dst + i * job.dstStep + 4 * j);
    }
}

void linearEdgesScalar(const EdgeJob& job)
{
    const std::int32_t h = job.height;
    horizontalBand(job, 0, job.top, 0);
    horizontalBand(job, h - job.bottom, h, job.sourceHeight - 1);
    verticalBand(job, job.top, h - job.bottom, 0, job.left, 0);
    verticalBand(job, job.top, h - job.bottom, job.width - job.right, job.width, job.sourceWidth - 1);
}

}  // namespace

const KernelSet scalarKernels = {"scalar", nearestScalar, linearInteriorScalar, linearEdgesScalar, false};

}  // namespace VT::ImageResize::DETAIL
