#pragma once
// Nearest-neighbour resizing of four-channel 8-bit pixels: every destination pixel is a copy of one source
// pixel, chosen by index tables in the record.

#include <cstdint>

#include "vt/imageresize/ResizeSpec.h"

namespace VT::ImageResize {

// Writes a nearest-neighbour record for src to dst into spec memory (of getSpecSize's size).
Status initNearest(Size srcSize, Size dstSize, void* specMemory);

// Resizes the destination window (dstOffset, dstSize), which may be a tile of the record's destination: src
// designates the source pixel under the window's top-left corner and dst the window's top-left pixel.
Status resizeNearest8u4(const std::uint8_t* src, std::int32_t srcStep, std::uint8_t* dst,
                        std::int32_t dstStep, Point dstOffset, Size dstSize, const void* specMemory,
                        void* buffer);

}  // namespace VT::ImageResize
