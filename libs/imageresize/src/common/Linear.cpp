#include "vt/imageresize/Linear.h"

#include <algorithm>

#include "common/Dispatch.h"
#include "common/Resize.h"
#include "common/SpecLayout.h"
#include "common/Tables.h"

namespace VT::ImageResize {

namespace {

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

    const bool stream =
        streamFor(kernels, streaming, touchedBytes(w, h, window.columnOffsets, window.rowOffsets, srcStep));
    if (top != 0 || bottom != 0 || left != 0 || right != 0) {
        EdgeJob edges{};
        edges.src = src;
        edges.srcStep = srcStep;
        edges.dst = dst;
        edges.dstStep = dstStep;
        edges.width = w;
        edges.height = h;
        edges.top = top;
        edges.bottom = bottom;
        edges.left = left;
        edges.right = right;
        edges.baseX = window.baseX;
        edges.baseY = window.baseY;
        edges.sourceWidth = hz.srcSize;
        edges.sourceHeight = v.srcSize;
        edges.columnIndexes = hz.indexes + x;
        edges.columnWeights = hz.weights + 2 * std::ptrdiff_t{x};
        edges.rowIndexes = v.indexes + y;
        edges.rowWeights = v.weights + y;
        edges.stream = stream;
        kernels.linearEdges(edges);
    }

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
        job.stream = stream;
        kernels.linearInterior(job);
    }
    return window.cut ? Status::windowCut : Status::ok;
}

}  // namespace DETAIL

}  // namespace VT::ImageResize
