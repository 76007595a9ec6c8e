#pragma once
// Resampling of four-channel 8-bit pictures. Pattern of use: getSpecSize, initNearest or initLinear,
// getBufferSize, then resizeNearest8u4 or resizeLinear8u4; the caller owns all memory.

#include "vt/imageresize/Dispatch.h"
#include "vt/imageresize/Linear.h"
#include "vt/imageresize/Nearest.h"
#include "vt/imageresize/ResizeSpec.h"
#include "vt/imageresize/Types.h"
