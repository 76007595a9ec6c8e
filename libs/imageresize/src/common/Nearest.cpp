#include "vt/imageresize/Nearest.h"

#include <cstdlib>

#include "common/Dispatch.h"
#include "common/Resize.h"
#include "common/SpecLayout.h"
#include "common/Tables.h"

namespace VT::ImageResize {

Status initNearest(Size srcSize, Size dstSize, void* specMemory)
{
    DETAIL::ensureDispatch();
    if (specMemory == nullptr)
        return Status::nullPointer;
    if (srcSize.width == 0 || srcSize.height == 0 || dstSize.width == 0 || dstSize.height == 0)
        return Status::nothingToDo;
    if (srcSize.width < 0 || srcSize.height < 0 || dstSize.width < 0 || dstSize.height < 0)
        return Status::sizeError;
    if (DETAIL::specBytes(dstSize, 1) < 0 || !DETAIL::sourceWidthFits(srcSize.width))
        return Status::sizeOverflow;

    ResizeSpec* record = DETAIL::writeHeader(specMemory, DETAIL::kindNearest, srcSize, dstSize);
    DETAIL::nearestIndexes(record->vertical.srcReduced, record->vertical.dstReduced, dstSize.height,
                           record->vertical.indexes);
    DETAIL::nearestIndexes(record->horizontal.srcReduced, record->horizontal.dstReduced, dstSize.width,
                           record->horizontal.indexes);
    return Status::ok;
}

Status resizeNearest8u4(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst,
                        std::int32_t dstStep, Point dstOffset, Size dstSize, const void* specMemory,
                        void* buffer)
{
    const DETAIL::KernelSet& kernels = DETAIL::activeKernels();
    return DETAIL::resizeNearestWith(kernels, src, srcStep, dst, dstStep, dstOffset, dstSize, specMemory,
                                     buffer);
}

namespace DETAIL {

std::int64_t touchedBytes(std::int32_t width, std::int32_t height, const std::int32_t* columnOffsets,
                          const std::int32_t* rowOffsets, std::int32_t srcStep)
{
    const std::int64_t rows = std::int64_t{rowOffsets[height - 1]} - rowOffsets[0] + 1;
    const std::int64_t rowBytes = std::int64_t{columnOffsets[width - 1]} - columnOffsets[0] + 4;
    const std::int64_t spanned = (rows - 1) * std::llabs(srcStep) + rowBytes;
    return 4 * std::int64_t{width} * height + spanned;
}

bool bypassCache(bool levelCan, CpuFeatures active, std::int64_t touched, std::int64_t threshold)
{
    return levelCan && (active & cpu::avx2Group) != 0 && touched >= threshold;
}

bool streamFor(const KernelSet& kernels, Streaming streaming, std::int64_t touched)
{
    if (streaming != Streaming::automatic)
        return kernels.bypassesCache && streaming == Streaming::always;
    return bypassCache(kernels.bypassesCache, processState().active.load(std::memory_order_relaxed), touched,
                       processStreamingThreshold());
}

Status resizeNearestWith(const KernelSet& kernels, const std::uint8_t* src, std::int32_t srcStep,
                         std::uint8_t* dst, std::int32_t dstStep, Point dstOffset, Size dstSize,
                         const void* specMemory, void* buffer, Streaming streaming)
{
    const ResizeSpec* record = nullptr;
    Window window;
    const Status status =
        prepareWindow(src, dst, specMemory, buffer, dstOffset, dstSize, kindNearest, record, window);
    if (status != Status::ok)
        return status;

    NearestJob job{};
    job.src = src;
    job.srcStep = srcStep;
    job.dst = dst;
    job.dstStep = dstStep;
    job.width = window.width;
    job.height = window.height;
    job.columnOffsets = window.columnOffsets;
    job.rowOffsets = window.rowOffsets;
    job.stream = streamFor(
        kernels, streaming,
        touchedBytes(window.width, window.height, window.columnOffsets, window.rowOffsets, srcStep));
    kernels.nearest(job);
    return window.cut ? Status::windowCut : Status::ok;
}

}  // namespace DETAIL

}  // namespace VT::ImageResize
