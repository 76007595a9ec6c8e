// Compositing kernels for processor level 4 (AVX2 with FMA). Blend, dye and the straight-alpha over are
// written for 256-bit registers; the simple rule and the fills come from the generic vector text, which the
// compiler maps well. Every result is the rules' own: each step below is exact, as the comments show.
#include <immintrin.h>

#include <cstring>

#include "common/CompositeKernels.h"

namespace VT::UIA::detail {

namespace {

constexpr int lanes = 8;

#include "common/PixelRules.inc"

namespace generic {
#include "x86/VectorComposite.inc"
}  // namespace generic

inline __m256i load8(const std::uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store8(std::uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The first n lanes, for the last n < 8 pixels of a row: masked loads read nothing past them.
inline __m256i firstLanes(std::int32_t n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
inline __m256i loadFirst(const std::uint32_t* p, __m256i mask)
{
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}
inline void storeFirst(std::uint32_t* p, __m256i mask, __m256i v)
{
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v);
}

inline __m256i alphaBits() { return _mm256_set1_epi32(static_cast<int>(0xFF000000u)); }

// Blue and red of each pixel, one per 16-bit half; green and alpha likewise after a shift.
inline __m256i blueRed(__m256i p) { return _mm256_and_si256(p, _mm256_set1_epi32(0x00FF00FF)); }
inline __m256i greenAlpha(__m256i p) { return _mm256_srli_epi16(p, 8); }

// Each pixel's alpha in both 16-bit halves of its lane.
inline __m256i alphaInHalves(__m256i p)
{
    const char z = -128;
    return _mm256_shuffle_epi8(p, _mm256_setr_epi8(3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z,  //
                                                   3, z, 3, z, 7, z, 7, z, 11, z, 11, z, 15, z, 15, z));
}

// D(v) = (v + (v >> 8) + 1) >> 8 equals the high half of (v + 1) * 257 for every v <= 65025 (checked
// exhaustively by the tests).
inline __m256i divide255Rounded(__m256i v)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(1)), _mm256_set1_epi16(257));
}

// floor(v / 255) for v <= 65279: (v + 1 + ((v + 1) >> 8)) >> 8.
inline __m256i divide255Floor(__m256i v)
{
    const __m256i w = _mm256_add_epi16(v, _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(w, _mm256_srli_epi16(w, 8)), 8);
}

// D(c k + d (255 - k)) per colour channel, k in both halves of each lane; the target keeps its alpha. The
// sums stay at most 255 * 255 in 16 bits.
inline __m256i mixByK(__m256i colourBlueRed, __m256i colourGreenAlpha, __m256i d, __m256i k)
{
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), k);
    const __m256i br =
        _mm256_add_epi16(_mm256_mullo_epi16(colourBlueRed, k), _mm256_mullo_epi16(blueRed(d), keep));
    const __m256i ga =
        _mm256_add_epi16(_mm256_mullo_epi16(colourGreenAlpha, k), _mm256_mullo_epi16(greenAlpha(d), keep));
    const __m256i out = _mm256_or_si256(divide255Rounded(br), _mm256_slli_epi16(divide255Rounded(ga), 8));
    return _mm256_blendv_epi8(out, d, alphaBits());
}

inline __m256i blendPixels(__m256i s, __m256i d)
{
    const __m256i k = divide255Rounded(_mm256_mullo_epi16(alphaInHalves(s), alphaInHalves(d)));
    return mixByK(blueRed(s), greenAlpha(s), d, k);
}

// Full vectors through `whole`, the last pixels of each row through `part` with masked loads and stores.
template <class Whole, class Part> void rows(const BlockJob& job, Whole whole, Part part)
{
    const std::int32_t rest = job.width % lanes;
    const __m256i mask = firstLanes(rest);
    for (std::int32_t y = 0; y < job.height; ++y) {
        std::uint32_t* d = job.dst + y * job.dstStride;
        const std::uint32_t* s = job.src + y * job.srcStride;
        std::int32_t x = 0;
        for (; x + lanes <= job.width; x += lanes)
            whole(s + x, d + x);
        if (rest != 0)
            storeFirst(d + x, mask, part(loadFirst(s + x, mask), loadFirst(d + x, mask)));
    }
}

void blend(const BlockJob& job)
{
    rows(
        job,
        [](const std::uint32_t* sp, std::uint32_t* dp) {
            const __m256i s = load8(sp);
            if (_mm256_testz_si256(s, alphaBits()))
                return;  // k is 0: nothing changes
            const __m256i d = load8(dp);
            if (_mm256_testc_si256(_mm256_and_si256(s, d), alphaBits())) {
                store8(dp, s);  // k is 255 and D(255 c) = c
                return;
            }
            store8(dp, blendPixels(s, d));
        },
        blendPixels);
}

void dye(const BlockJob& job, std::uint32_t colour)
{
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
    const __m256i colourBlueRed = blueRed(c), colourGreenAlpha = greenAlpha(c);
    const __m256i colourAlpha = _mm256_set1_epi16(static_cast<short>(colour >> 24));
    const bool opaque = (colour >> 24) == 255;
    const auto pixels = [=](__m256i s, __m256i d) {
        const __m256i k = divide255Rounded(_mm256_mullo_epi16(alphaInHalves(s), colourAlpha));
        return mixByK(colourBlueRed, colourGreenAlpha, d, k);
    };
    rows(
        job,
        [&](const std::uint32_t* sp, std::uint32_t* dp) {
            const __m256i s = load8(sp);
            if (_mm256_testz_si256(s, alphaBits()))
                return;
            const __m256i d = load8(dp);
            if (opaque && _mm256_testc_si256(s, alphaBits()))
                store8(dp, _mm256_blendv_epi8(c, d, alphaBits()));  // k is 255
            else
                store8(dp, pixels(s, d));
        },
        pixels);
}

// Straight-alpha over, in 32-bit lanes, with t = (255 - sa) da:
// - A = sa + (t + 127) div 255 by the 16-bit floor division above;
// - the far term (t cd + 127) div 255 is (cd T + 0x8080) >> 16 with T = 257 t + t div 255 (about
//   t 2^16 / 255), and adding (A div 2) 2^16 before the shift adds A div 2; the sum stays below 2^32;
// - the quotient of that numerator n by A is min(n, 255 A) R >> 24 with R = trunc(2^24 / A) + 1: the
//   single-precision division gives the integer part of 2^24 / A exactly, the product stays below 2^32, and
//   a numerator of 255 A or more gives 255, the rule's limit.
// Per-pixel values below 2^16 sit in the low half of each lane, so the 16-bit operations leave the high half
// 0. The tests check each identity over its whole domain.
inline __m256i overPixels(__m256i s, __m256i d)
{
    const char z = -128;
    const __m256i sa = _mm256_srli_epi32(s, 24);
    const __m256i t =
        _mm256_mullo_epi16(_mm256_sub_epi32(_mm256_set1_epi32(255), sa), _mm256_srli_epi32(d, 24));
    const __m256i scale = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(t, 8), t), divide255Floor(t));
    const __m256i a = _mm256_add_epi32(sa, divide255Floor(_mm256_add_epi32(t, _mm256_set1_epi32(127))));
    const __m256i bias =
        _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(a, 1), 16), _mm256_set1_epi32(0x8080));
    const __m256i limit = _mm256_sub_epi32(_mm256_slli_epi32(a, 8), a);
    // A is 0 only for two transparent pixels, whose numerators are 0.
    const __m256 divisor = _mm256_cvtepi32_ps(_mm256_max_epi32(a, _mm256_set1_epi32(1)));
    const __m256i reciprocal = _mm256_add_epi32(
        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(16777216.0f), divisor)), _mm256_set1_epi32(1));
    const auto channel = [&](char b) {
        const __m256i pick = _mm256_setr_epi8(b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z,  //
                                              b, z, z, z, b + 4, z, z, z, b + 8, z, z, z, b + 12, z, z, z);
        const __m256i cs = _mm256_shuffle_epi8(s, pick);
        const __m256i cd = _mm256_shuffle_epi8(d, pick);
        const __m256i rest = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(cd, scale), bias), 16);
        const __m256i n = _mm256_add_epi32(_mm256_mullo_epi16(cs, sa), rest);
        return _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_min_epu32(n, limit), reciprocal), 24);
    };
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3 in each 128-bit lane, then put back pixel by pixel.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(channel(0), channel(1)), _mm256_packus_epi32(channel(2), a));
    return _mm256_shuffle_epi8(bytes,
                               _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                                0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
}

// The over onto opaque targets: A = 255 and the far term is (255 - sa) cd exactly, so every channel is
// (cs sa + cd (255 - sa) + 127) div 255, at most 255, and no division by A is left.
inline __m256i overOpaqueTargets(__m256i s, __m256i d)
{
    const __m256i sa = alphaInHalves(s);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), sa);
    const auto mixed = [&](__m256i cs, __m256i cd) {
        const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(cs, sa), _mm256_mullo_epi16(cd, keep));
        return divide255Floor(_mm256_add_epi16(v, _mm256_set1_epi16(127)));
    };
    const __m256i out = _mm256_or_si256(mixed(blueRed(s), blueRed(d)),
                                        _mm256_slli_epi16(mixed(greenAlpha(s), greenAlpha(d)), 8));
    return _mm256_or_si256(out, alphaBits());
}

// Opaque, transparent and translucent targets by their exact rules: over a transparent target the result is
// the source itself (every channel (cs sa + sa div 2) div sa = cs), or 0 for a transparent source.
inline __m256i overTargets(__m256i s, __m256i d)
{
    if (_mm256_testc_si256(d, alphaBits()))
        return overOpaqueTargets(s, d);
    if (_mm256_testz_si256(d, alphaBits()))
        return _mm256_andnot_si256(
            _mm256_cmpeq_epi32(_mm256_and_si256(s, alphaBits()), _mm256_setzero_si256()), s);
    return overPixels(s, d);
}

void copyOver(const BlockJob& job)
{
    rows(
        job,
        [](const std::uint32_t* sp, std::uint32_t* dp) {
            const __m256i s = load8(sp);
            if (_mm256_testc_si256(s, alphaBits()))
                store8(dp, s);  // A = 255 and every channel (255 c + 127) div 255 = c
            else
                store8(dp, overTargets(s, load8(dp)));
        },
        overPixels);
}

void fillOver(const BlockJob& job, std::uint32_t colour)
{
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
    const std::int32_t rest = job.width % lanes;
    const __m256i mask = firstLanes(rest);
    for (std::int32_t y = 0; y < job.height; ++y) {
        std::uint32_t* d = job.dst + y * job.dstStride;
        std::int32_t x = 0;
        for (; x + lanes <= job.width; x += lanes)
            store8(d + x, overTargets(c, load8(d + x)));
        if (rest != 0)
            storeFirst(d + x, mask, overPixels(c, loadFirst(d + x, mask)));
    }
}

}  // namespace

const CompositeKernels avx2CompositeKernels = {
    "avx2", blend, dye, generic::copySimple, copyOver, fillOver, generic::fillSimple, generic::fillOpaque};

}  // namespace VT::UIA::detail
