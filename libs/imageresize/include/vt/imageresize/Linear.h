#pragma once
// Bilinear resizing of four-channel 8-bit pixels in 14-bit fixed point, with the edge pixels replicated for
// destination pixels whose source position lies outside the source.

#include <cstdint>

#include "vt/imageresize/ResizeSpec.h"

namespace VT::ImageResize {

// Writes a bilinear record for src to dst into spec memory; the source must be at least 2 x 2.
Status initLinear(Size srcSize, Size dstSize, void* specMemory);

// Resizes the destination window as resizeNearest8u4 does. border: borderInMemory, or borderReplicate with
// per-side in-memory bits; borderValue is not used by either.
Status resizeLinear8u4(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst, std::int32_t dstStep,
                       Point dstOffset, Size dstSize, BorderType border, const std::uint8_t* borderValue,
                       const void* specMemory, void* buffer);

}  // namespace VT::ImageResize
