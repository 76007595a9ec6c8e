// Compositing kernels for every processor level below 4 (SSE2 belongs to every x86-64 processor).
#include <cstring>

#include "common/CompositeKernels.h"

namespace VT::UIA::detail {

namespace {

constexpr int lanes = 4;

#include "common/PixelRules.inc"
#include "x86/VectorComposite.inc"
// After the generic vectors it is written in:
#include "x86/VectorBlend.inc"

}  // namespace

const CompositeKernels sse2CompositeKernels = {"sse2",   blend,    dye,        copySimple,
                                               copyOver, fillOver, fillSimple, fillOpaque};

}  // namespace VT::UIA::detail
