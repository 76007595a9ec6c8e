// Compositing kernels for processor level 4 (AVX2).
#include <cstring>

#include "common/CompositeKernels.h"

namespace VT::UIA::detail {

namespace {

constexpr int lanes = 8;

#include "common/PixelRules.inc"
#include "x86/VectorComposite.inc"

}  // namespace

const CompositeKernels avx2CompositeKernels = {"avx2",   blend,    dye,        copySimple,
                                               copyOver, fillOver, fillSimple, fillOpaque};

}  // namespace VT::UIA::detail
