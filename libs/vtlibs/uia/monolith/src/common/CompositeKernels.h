#pragma once
// The pixel loops of compositing and solid-colour filling, one set per processor level; every set gives the
// portable set's pixels bit for bit. The level files are compiled for their own instruction sets, so this
// header holds declarations only.
#include <cstddef>
#include <cstdint>

namespace VT::UIA::DETAIL {

// A block of w x h pixels; strides in pixels. Source and target blocks never overlap partially.
struct BlockJob {
    std::uint32_t* dst;
    std::ptrdiff_t dstStride;
    const std::uint32_t* src;
    std::ptrdiff_t srcStride;
    std::int32_t width;
    std::int32_t height;
};

struct CompositeKernels {
    const char* name;
    void (*blend)(const BlockJob&);
    void (*dye)(const BlockJob&, std::uint32_t colour);
    void (*copySimple)(const BlockJob&);
    void (*copyOver)(const BlockJob&);
    // The solid-colour rule over a block (src unused), colour alpha 1 to 254: over, or simple (alpha := 0).
    void (*fillOver)(const BlockJob&, std::uint32_t colour);
    void (*fillSimple)(const BlockJob&, std::uint32_t colour);
    // Every pixel of the block := colour.
    void (*fillOpaque)(const BlockJob&, std::uint32_t colour);
};

extern const CompositeKernels portableCompositeKernels;
extern const CompositeKernels sse2CompositeKernels;
extern const CompositeKernels avx2CompositeKernels;

// The set for a processor level of the resampling library's dispatcher (0 to 4).
const CompositeKernels& compositeKernelsForLevel(int level);
// The set of the level the process runs at.
const CompositeKernels& activeCompositeKernels();

}  // namespace VT::UIA::DETAIL
