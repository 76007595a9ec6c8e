// Level code path: SSE4.1.
#define VT_LEVEL_KERNELS level2Kernels
#define VT_LEVEL_NAME "sse4.1"
#include "x86/SseKernels.inc"
