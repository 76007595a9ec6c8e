#pragma once
// The resize operations over an explicit kernel set, so that tests and benchmarks can run every code path in
// one process; the public entries pass the dispatcher's set.

#include <cstdint>

#include "common/Kernels.h"
#include "vt/imageresize/Types.h"

namespace VT::ImageResize::DETAIL {

// Whether stores bypass the cache: by the rule below, or forced either way (tests); never at a level whose
// kernels store through the cache.
enum class Streaming { automatic, never, always };

Status resizeNearestWith(const KernelSet& kernels, const std::uint8_t* src, std::int32_t srcStep,
                         std::uint8_t* dst, std::int32_t dstStep, Point dstOffset, Size dstSize,
                         const void* specMemory, void* buffer, Streaming streaming = Streaming::automatic);

Status resizeLinearWith(const KernelSet& kernels, const std::uint8_t* src, std::int32_t srcStep,
                        std::uint8_t* dst, std::int32_t dstStep, Point dstOffset, Size dstSize,
                        BorderType border, const void* specMemory, void* buffer,
                        Streaming streaming = Streaming::automatic);

// The automatic rule: at a level whose kernels can (level 4), while the active feature mask holds the AVX2
// group that they use, for calls that touch at least the largest cache (streamingThreshold).
bool bypassCache(bool levelCan, CpuFeatures active, std::int64_t touched, std::int64_t threshold);

bool streamFor(const KernelSet& kernels, Streaming streaming, std::int64_t touched);

// Bytes a call touches: the window and the source area it spans.
std::int64_t touchedBytes(std::int32_t width, std::int32_t height, const std::int32_t* columnOffsets,
                          const std::int32_t* rowOffsets, std::int32_t srcStep);

}  // namespace VT::ImageResize::DETAIL
