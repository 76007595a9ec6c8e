// Level code path: SSSE3.
#define VT_LEVEL_KERNELS level1Kernels
#define VT_LEVEL_NAME "ssse3"
#include "x86/SseKernels.inc"
