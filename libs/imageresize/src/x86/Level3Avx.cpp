// Level code path: AVX (128-bit, VEX encoded).
#define VT_LEVEL_KERNELS level3Kernels
#define VT_LEVEL_NAME "avx"
#include "x86/SseKernels.inc"
