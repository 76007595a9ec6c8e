#include "common/CompositeKernels.h"

#include "vt/imageresize/Dispatch.h"

namespace VT::UIA::DETAIL {

const CompositeKernels& compositeKernelsForLevel(int level)
{
    // The AVX2 kernels need the whole of level 4; SSE2 belongs to every level below it.
    return level >= 4 ? avx2CompositeKernels : sse2CompositeKernels;
}

const CompositeKernels& activeCompositeKernels()
{
    static const CompositeKernels& kernels = compositeKernelsForLevel(VT::ImageResize::getDispatchLevel());
    return kernels;
}

}  // namespace VT::UIA::DETAIL
