// Level code path: SSE2.
#define VT_LEVEL_KERNELS level0Kernels
#define VT_LEVEL_NAME "sse2"
#include "x86/SseKernels.inc"
