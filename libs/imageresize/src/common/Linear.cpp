#include "vt/imageresize/Linear.h"

#include <algorithm>

#include "common/Dispatch.h"
#include "common/Resize.h"
#include "common/SpecLayout.h"
#include "common/Tables.h"

namespace VT::ImageResize {

namespace {

// Rounds a Q14 edge value to 8 bits.
inline std::uint8_t roundEdge(std::int32_t v)
{
    return static_cast<std::uint8_t>((v + 8192 + ((v >> 14) & 1)) >> 14);
}

struct EdgeContext {
    const std::uint8_t* src;  // source pixel (baseX, baseY)
    std::ptrdiff_t srcStep;
    std::uint8_t* dst;
    std::ptrdiff_t dstStep;
    const DETAIL::Window* window;
    const ResizeSpec* record;

    const std::uint8_t* sourceRow(std::int32_t row) const { return src + (row - window->baseY) * srcStep; }
    std::ptrdiff_t columnByte(std::int32_t column) const
    {
        return std::ptrdiff_t{column - window->baseX} * 4;
    }
    std::uint8_t* destination(std::int32_t i, std::int32_t j) const { return dst + i * dstStep + 4 * j; }
};

// Window rows [rowBegin, rowEnd), all columns: source row `row` interpolated horizontally, taps clamped to
// the source's first and last columns.
void horizontalBand(const EdgeContext& c, std::int32_t rowBegin, std::int32_t rowEnd, std::int32_t row)
{
    const ResizeSpecAxis& axis = c.record->horizontal;
    const std::int32_t x = c.window->x;
    const std::int32_t lastColumn = axis.srcSize - 1;
    const std::uint8_t* s = c.sourceRow(row);
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        for (std::int32_t j = 0; j < c.window->width; ++j) {
            const std::int32_t index = axis.indexes[x + j];
            std::int32_t a = index;
            std::int32_t b = index + 1;
            if (index < 0)
                a = b = 0;
            if (index >= lastColumn)
                a = b = lastColumn;
            const std::int32_t w0 = axis.weights[2 * (x + j)];
            const std::int32_t w1 = axis.weights[2 * (x + j) + 1];
            const std::uint8_t* pa = s + c.columnByte(a);
            const std::uint8_t* pb = s + c.columnByte(b);
            std::uint8_t* d = c.destination(i, j);
            for (int ch = 0; ch < 4; ++ch)
                d[ch] = roundEdge(w0 * pa[ch] + w1 * pb[ch]);
        }
    }
}

// Window rows [rowBegin, rowEnd), columns [columnBegin, columnEnd): source column `column` interpolated
// vertically.
void verticalBand(const EdgeContext& c, std::int32_t rowBegin, std::int32_t rowEnd, std::int32_t columnBegin,
                  std::int32_t columnEnd, std::int32_t column)
{
    const ResizeSpecAxis& axis = c.record->vertical;
    const std::int32_t y = c.window->y;
    for (std::int32_t i = rowBegin; i < rowEnd; ++i) {
        const std::int32_t y0 = axis.indexes[y + i];
        const std::int32_t wy = axis.weights[y + i];
        const std::uint8_t* p0 = c.sourceRow(y0) + c.columnByte(column);
        const std::uint8_t* p1 = p0 + c.srcStep;
        std::uint8_t pixel[4];
        for (int ch = 0; ch < 4; ++ch)
            pixel[ch] = roundEdge(16384 * p0[ch] + (p1[ch] - p0[ch]) * wy);
        for (std::int32_t j = columnBegin; j < columnEnd; ++j)
            std::copy(pixel, pixel + 4, c.destination(i, j));
    }
}

bool borderSupported(BorderType border)
{
    return border >= 0 && border < 256 && (border == borderInMemory || (border & 0xF) == borderReplicate);
}

}  // namespace

Status initLinear(Size srcSize, Size dstSize, void* specMemory)
{
    DETAIL::ensureDispatch();
    if (specMemory == nullptr)
        return Status::nullPointer;
    if (srcSize.width == 0 || srcSize.height == 0 || dstSize.width == 0 || dstSize.height == 0)
        return Status::nothingToDo;
    if (srcSize.width < 2 || srcSize.height < 2 || dstSize.width < 0 || dstSize.height < 0)
        return Status::sizeError;
    if (DETAIL::specBytes(dstSize, 2) < 0 || !DETAIL::sourceWidthFits(srcSize.width))
        return Status::sizeOverflow;

    ResizeSpec* record = DETAIL::writeHeader(specMemory, DETAIL::kindLinear, srcSize, dstSize);
    ResizeSpecAxis& v = record->vertical;
    ResizeSpecAxis& h = record->horizontal;
    const DETAIL::EdgeCounts rows = DETAIL::linearTables(v.srcReduced, v.dstReduced, srcSize.height,
                                                         dstSize.height, v.indexes, v.weights, 1);
    const DETAIL::EdgeCounts columns = DETAIL::linearTables(h.srcReduced, h.dstReduced, srcSize.width,
                                                            dstSize.width, h.indexes, h.weights, 2);
    v.leading = rows.leading;
    v.trailing = rows.trailing;
    h.leading = columns.leading;
    h.trailing = columns.trailing;
    return Status::ok;
}

Status resizeLinear8u4(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst, std::int32_t dstStep,
                       Point dstOffset, Size dstSize, BorderType border, const std::uint8_t* /*borderValue*/,
                       const void* specMemory, void* buffer)
{
    const DETAIL::KernelSet& kernels = DETAIL::activeKernels();
    return DETAIL::resizeLinearWith(kernels, src, srcStep, dst, dstStep, dstOffset, dstSize, border,
                                    specMemory, buffer);
}

namespace DETAIL {

Status resizeLinearWith(const KernelSet& kernels, const std::uint8_t* src, std::int32_t srcStep,
                        std::uint8_t* dst, std::int32_t dstStep, Point dstOffset, Size dstSize,
                        BorderType border, const void* specMemory, void* buffer, Streaming streaming)
{
    if (!borderSupported(border))
        return Status::unsupportedBorder;
    const ResizeSpec* record = nullptr;
    Window window;
    const Status status =
        prepareWindow(src, dst, specMemory, buffer, dstOffset, dstSize, kindLinear, record, window);
    if (status != Status::ok)
        return status;

    const ResizeSpecAxis& v = record->vertical;
    const ResizeSpecAxis& hz = record->horizontal;
    const std::int32_t w = window.width;
    const std::int32_t h = window.height;
    const std::int32_t x = window.x;
    const std::int32_t y = window.y;
    // Edge bands: window rows and columns whose source position lies outside the source, unless the caller
    // declares that side's neighbours readable.
    const std::int32_t below = v.dstSize - h - y;
    const std::int32_t beyond = hz.dstSize - w - x;
    std::int32_t top = (border & borderInMemTop) || y >= v.leading ? 0 : v.leading - y;
    std::int32_t bottom = (border & borderInMemBottom) || below >= v.trailing ? 0 : v.trailing - below;
    std::int32_t left = (border & borderInMemLeft) || x >= hz.leading ? 0 : hz.leading - x;
    std::int32_t right = (border & borderInMemRight) || beyond >= hz.trailing ? 0 : hz.trailing - beyond;
    top = std::min(top, h);
    bottom = std::min(bottom, h - top);
    left = std::min(left, w);
    right = std::min(right, w - left);

    const EdgeContext edges{src, srcStep, dst, dstStep, &window, record};
    horizontalBand(edges, 0, top, 0);
    horizontalBand(edges, h - bottom, h, v.srcSize - 1);
    verticalBand(edges, top, h - bottom, 0, left, 0);
    verticalBand(edges, top, h - bottom, w - right, w, hz.srcSize - 1);

    if (h - bottom > top && w - right > left) {
        LinearJob job{};
        job.src = src;
        job.srcStep = srcStep;
        job.dst = dst;
        job.dstStep = dstStep;
        job.rowBegin = top;
        job.rowEnd = h - bottom;
        job.columnBegin = left;
        job.columnEnd = w - right;
        job.columnOffsets = window.columnOffsets;
        job.rowOffsets = window.rowOffsets;
        job.columnWeights = hz.weights + 2 * std::ptrdiff_t{x};
        job.rowWeights = v.weights + y;
        job.rowBuffers[0] = window.rowBuffers[0];
        job.rowBuffers[1] = window.rowBuffers[1];
        job.stream =
            streamFor(streaming, touchedBytes(w, h, window.columnOffsets, window.rowOffsets, srcStep));
        kernels.linearInterior(job);
    }
    return window.cut ? Status::windowCut : Status::ok;
}

}  // namespace DETAIL

}  // namespace VT::ImageResize
