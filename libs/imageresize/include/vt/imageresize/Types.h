#pragma once
// Value types shared by every resampling operation: results, sizes, interpolation codes, border types and
// processor feature bits.

#include <cstdint>

namespace VT::ImageResize {

// Result of every operation: 0 success, positive values are warnings (the operation ran), negative ones
// errors (nothing was written).
enum class Status : std::int32_t {
    ok = 0,
    nothingToDo = 1,       // a width or height is 0
    notGenuineIntel = 20,  // the chosen level is used all the same
    noCpuFeatures = 36,    // the processor cannot be identified, or has no SSE
    cacheUnknown = 37,     // no cache description was found
    antialiasingIgnored = 46,
    windowCut = 48,           // the destination asked for is larger than the record's; the inside was done
    featureUnavailable = 49,  // a requested feature is not available and was dropped
    unknownFeature = 50,      // the request holds unknown feature bits
    missingRequiredFeatures = 51,  // the level's required features are not all in the request
    sizeError = -6,
    nullPointer = -8,
    offsetOutside = -11,
    badContext = -13,  // record not initialised, or of the wrong kind
    unsupportedMode = -14,
    badInterpolation = -23,
    badChannels = -53,
    unsupportedBorder = -225,
    sizeOverflow = -232,  // a size does not fit in a signed 32-bit value
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Interpolation codes; any other value is refused with Status::badInterpolation.
enum class Interpolation : std::int32_t {
    none = 0,
    nearest = 1,
    linear = 2,
    cubic = 6,
    superSampling = 8,
    lanczos = 16,
};

// Border type of the bilinear resize: borderInMemory, or borderReplicate with any of the per-side bits that
// declare that side's neighbouring source pixels readable.
using BorderType = std::int32_t;
inline constexpr BorderType borderReplicate = 0x01;
inline constexpr BorderType borderInMemTop = 0x10;
inline constexpr BorderType borderInMemBottom = 0x20;
inline constexpr BorderType borderInMemLeft = 0x40;
inline constexpr BorderType borderInMemRight = 0x80;
inline constexpr BorderType borderInMemory = 0xF0;

// 64-bit processor feature mask.
using CpuFeatures = std::uint64_t;

namespace cpu {
inline constexpr CpuFeatures mmx = 1ull << 0;
inline constexpr CpuFeatures sse = 1ull << 1;
inline constexpr CpuFeatures sse2 = 1ull << 2;
inline constexpr CpuFeatures sse3 = 1ull << 3;
inline constexpr CpuFeatures ssse3 = 1ull << 4;
inline constexpr CpuFeatures movbe = 1ull << 5;
inline constexpr CpuFeatures sse41 = 1ull << 6;
inline constexpr CpuFeatures sse42 = 1ull << 7;
inline constexpr CpuFeatures avx = 1ull << 8;
inline constexpr CpuFeatures avxOsSupport = 1ull << 9;
inline constexpr CpuFeatures aes = 1ull << 10;
inline constexpr CpuFeatures pclmulqdq = 1ull << 11;
inline constexpr CpuFeatures rdrand = 1ull << 13;
inline constexpr CpuFeatures f16c = 1ull << 14;
inline constexpr CpuFeatures avx2Group = 1ull << 15;  // FMA, AVX2, BMI1 and BMI2 together
inline constexpr CpuFeatures adx = 1ull << 16;
inline constexpr CpuFeatures rdseed = 1ull << 17;
inline constexpr CpuFeatures prefetchw = 1ull << 18;
inline constexpr CpuFeatures sha = 1ull << 19;
inline constexpr CpuFeatures avx512f = 1ull << 20;
inline constexpr CpuFeatures avx512cd = 1ull << 21;
inline constexpr CpuFeatures avx512er = 1ull << 22;
inline constexpr CpuFeatures avx512pf = 1ull << 23;
inline constexpr CpuFeatures avx512bw = 1ull << 24;
inline constexpr CpuFeatures avx512dq = 1ull << 25;
inline constexpr CpuFeatures avx512vl = 1ull << 26;
inline constexpr CpuFeatures avx512vbmi = 1ull << 27;
inline constexpr CpuFeatures mpx = 1ull << 28;
inline constexpr CpuFeatures avx512_4fmaps = 1ull << 29;
inline constexpr CpuFeatures avx512_4vnniw = 1ull << 30;
inline constexpr CpuFeatures familyB1 = 1ull << 31;  // processor signature family 0xB, model 1
inline constexpr CpuFeatures avx512ifma = 1ull << 32;
inline constexpr CpuFeatures avx512OsSupport = 1ull << 33;
inline constexpr CpuFeatures forceRequest = 1ull << 63;  // selectLevel: take the request as it is
}  // namespace cpu

}  // namespace VT::ImageResize
