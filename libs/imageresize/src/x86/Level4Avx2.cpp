// Level code path: AVX2 (with FMA, BMI1 and BMI2 present). 256-bit kernels; the only level whose stores may
// bypass the cache, when the dispatcher's rule says so for a call (common/Resize.h). Internal linkage only,
// for the same reason as the 128-bit levels.

#include <immintrin.h>

#include <cstring>

#include "common/Kernels.h"

namespace VT::ImageResize::DETAIL {

namespace {

#include "x86/KernelHelpers.inc"

// Stores that bypass the cache write whole 64-byte lines: a row's vector part starts at a line and, when they
// are on, ends at one (the last pixels are stored through the cache, like the first).
inline bool lineStart(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 63) == 0; }
template <bool Stream> inline std::int32_t wholeLines(std::int32_t j, std::int32_t end)
{
    return Stream ? j + (end - j) / 16 * 16 : end;
}

// The pixels of 8 columns, one load per pixel (hardware gathers are slower on some processors).
inline __m256i gather8(const std::uint8_t* s, const std::int32_t* offsets)
{
    __m128i lo = _mm_cvtsi32_si128(load32(s + offsets[0]));
    __m128i hi = _mm_cvtsi32_si128(load32(s + offsets[4]));
    lo = _mm_insert_epi32(lo, load32(s + offsets[1]), 1);
    hi = _mm_insert_epi32(hi, load32(s + offsets[5]), 1);
    lo = _mm_insert_epi32(lo, load32(s + offsets[2]), 2);
    hi = _mm_insert_epi32(hi, load32(s + offsets[6]), 2);
    lo = _mm_insert_epi32(lo, load32(s + offsets[3]), 3);
    hi = _mm_insert_epi32(hi, load32(s + offsets[7]), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// With unit steps, 8 columns from one 32-byte load at the first column's pixel, rearranged.
inline __m256i permuted8(const std::uint8_t* s, const std::int32_t* offsets)
{
    const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets));
    const __m256i index = _mm256_srli_epi32(_mm256_sub_epi32(o, _mm256_set1_epi32(offsets[0])), 2);
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + offsets[0])),
                                       index);
}

template <bool Stream> inline void store(std::uint8_t* d, __m256i v)
{
    if (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
}

// Columns [begin, end) of n destination rows that share source row s. limit: the byte offset (from s) up to
// which the source may be read; pairs: pixelPairs of the columns. Stream: the vector part of every row covers
// whole lines (the scalar head and tail take the pixels around it). Without it a last partial vector is
// written over the end of the one before, with the same pixels, when the row holds a whole vector.
template <bool Stream>
void copyRows(const std::uint8_t* s, const std::int32_t* offsets, std::int32_t begin, std::int32_t end,
              bool enlarging, std::int32_t pairs, std::int32_t limit, std::uint8_t* d, std::ptrdiff_t dstStep,
              std::int32_t n, const std::uint8_t* ahead)
{
    const auto put = [&](std::int32_t j, __m256i out) {
        for (std::int32_t k = 0; k < n; ++k)
            store<Stream>(d + k * dstStep + 4 * j, out);
    };
    const auto pixel = [&](std::int32_t j) {
        const int px = load32(s + offsets[j]);
        for (std::int32_t k = 0; k < n; ++k)
            std::memcpy(d + k * dstStep + 4 * j, &px, 4);
    };
    std::int32_t j = begin;
    if (Stream)
        for (; j < end && !lineStart(d + 4 * j); ++j)
            pixel(j);
    // Doubled columns from the first whole pair on; stores past the cache keep the line their head found.
    if (pairs >= 0 && !Stream)
        for (; j < pairs; ++j)
            pixel(j);
    const std::int32_t stop = wholeLines<Stream>(j, end);
    if (pairs >= 0 && j >= pairs) {
        // Each source pixel twice: sixteen columns from one load of eight pixels while a pair's first column
        // leads, then eight columns at a time from five pixels.
        if (((j - pairs) & 1) == 0) {
            const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
            const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
            const auto sixteen = [&](std::int32_t at, __m256i* out) {
                const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + offsets[at]));
                out[0] = _mm256_permutevar8x32_epi32(px, low);
                out[1] = _mm256_permutevar8x32_epi32(px, high);
            };
            for (; j + 32 <= stop && offsets[j] + 64 <= limit; j += 32) {
                __m256i out[4];
                sixteen(j, out);
                sixteen(j + 16, out + 2);
                for (std::int32_t k = 0; k < n; ++k)
                    for (int m = 0; m < 4; ++m)
                        store<Stream>(d + k * dstStep + 4 * j + 32 * m, out[m]);
            }
            for (; j + 16 <= stop && offsets[j] + 32 <= limit; j += 16) {
                __m256i out[2];
                sixteen(j, out);
                for (std::int32_t k = 0; k < n; ++k) {
                    store<Stream>(d + k * dstStep + 4 * j, out[0]);
                    store<Stream>(d + k * dstStep + 4 * j + 32, out[1]);
                }
            }
        }
        const __m256i twice = ((j - pairs) & 1) != 0 ? _mm256_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4)
                                                     : _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        for (; j + 8 <= stop && offsets[j] + 32 <= limit; j += 8)
            put(j, _mm256_permutevar8x32_epi32(
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + offsets[j])), twice));
    }
    if (enlarging)
        for (; j + 8 <= stop && offsets[j] + 32 <= limit; j += 8)
            put(j, permuted8(s, offsets + j));
    for (; j + 8 <= stop; j += 8) {
        if (ahead != nullptr) {
            _mm_prefetch(reinterpret_cast<const char*>(ahead + offsets[j]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + offsets[j] + 64), _MM_HINT_T0);
        }
        put(j, gather8(s, offsets + j));
    }
    if (!Stream && j < end && end - begin >= 8) {
        put(end - 8, gather8(s, offsets + end - 8));
        return;
    }
    for (; j < end; ++j)
        pixel(j);
}

// Every row reaches a line within its first 16 pixels when the rows start at whole pixels.
bool canStream(bool wanted, const std::uint8_t* dst, std::ptrdiff_t dstStep)
{
    return wanted && (dstStep & 3) == 0 && (reinterpret_cast<std::uintptr_t>(dst) & 3) == 0;
}

void nearest(const NearestJob& job)
{
    // Columns doubled from the first one on step by 0 or 1 pixel too.
    const std::int32_t pairs = pixelPairs(job.columnOffsets, 0, job.width);
    const bool enlarging = pairs == 0 || unitSteps(job.columnOffsets, 0, job.width);
    const std::int32_t limit = job.columnOffsets[job.width - 1] + 4;
    const bool stream = canStream(job.stream, job.dst, job.dstStep);
    // Rows that share a source row are written together, so each source row is read once; stores that bypass
    // the cache go to one row at a time, as the processor joins them line by line.
    for (std::int32_t i = 0; i < job.height;) {
        std::int32_t n = 1;
        while (i + n < job.height && job.rowOffsets[i + n] == job.rowOffsets[i])
            ++n;
        const std::uint8_t* s = job.src + job.rowOffsets[i] * job.srcStep;
        std::uint8_t* d = job.dst + i * job.dstStep;
        const std::uint8_t* ahead = rowAhead(job.src, job.srcStep, job.rowOffsets, i, n, job.height);
        if (stream) {
            for (std::int32_t k = 0; k < n; ++k)
                copyRows<true>(s, job.columnOffsets, 0, job.width, enlarging, pairs, limit,
                               d + k * job.dstStep, 0, 1, ahead);
        } else {
            copyRows<false>(s, job.columnOffsets, 0, job.width, enlarging, pairs, limit, d, job.dstStep, n,
                            ahead);
        }
        i += n;
    }
    if (stream)
        _mm_sfence();
}

const char z = -128;
// Tap pairs of columns j .. j + 3: lane 0 holds columns j and j + 1, lane 1 columns j + 2 and j + 3.
inline __m256i loadPairs(const std::uint8_t* s, const std::int32_t* offsets)
{
    const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[0]));
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[1]));
    const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[2]));
    const __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[3]));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(p0, p1)),
                                   _mm_unpacklo_epi64(p2, p3), 1);
}

// The right weights of columns j .. j + 3, each in its column's four channel lanes.
inline __m256i weightVector(const std::uint16_t* weights)
{
    const __m256i pairs =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights)));
    return _mm256_shuffle_epi8(pairs, _mm256_setr_epi8(2, 3, 2, 3, 2, 3, 2, 3, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                                       10, 11, 10, 11, 10, 11, 10, 11, 14, 15, 14, 15, 14, 15,
                                                       14, 15));
}

// Four columns filtered horizontally into H' (see the 128-bit levels: exact because w0 = 16384 - w1), in
// order, from their tap pairs as loadPairs lays them out.
inline __m256i filterPairs(__m256i px, __m256i w)
{
    const __m256i s0 =
        _mm256_shuffle_epi8(px, _mm256_setr_epi8(0, z, 1, z, 2, z, 3, z, 8, z, 9, z, 10, z, 11, z,  //
                                                 0, z, 1, z, 2, z, 3, z, 8, z, 9, z, 10, z, 11, z));
    const __m256i s1 =
        _mm256_shuffle_epi8(px, _mm256_setr_epi8(4, z, 5, z, 6, z, 7, z, 12, z, 13, z, 14, z, 15, z,  //
                                                 4, z, 5, z, 6, z, 7, z, 12, z, 13, z, 14, z, 15, z));
    const __m256i t = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(s1, s0), 7), w);
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(s0, 6), _mm256_set1_epi16(32)), t);
}

inline __m256i filterFour(const std::uint8_t* s, const std::int32_t* offsets, const std::uint16_t* weights)
{
    return filterPairs(loadPairs(s, offsets), weightVector(weights));
}

inline __m256i load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// Enlarging columns read their taps, four columns at a time, from the eight pixels at the first one; the
// permutation that sets them in pairs and the weight vector of each group depend on the columns only, so they
// are computed once per call, into the row buffers' second halves (a buffer holds 16 bytes per column, the
// intermediates take 8).
void prepareColumns(const LinearJob& job, Columns& c)
{
    if (!c.enlarging || c.pairs >= 0)
        return;
    auto* index = reinterpret_cast<std::uint8_t*>(job.rowBuffers[0] + 4 * std::ptrdiff_t{c.end});
    auto* weight = reinterpret_cast<std::uint8_t*>(job.rowBuffers[1] + 4 * std::ptrdiff_t{c.end});
    std::int32_t j = c.begin;
    for (; j + 4 <= c.end && job.columnOffsets[j] + 32 <= c.limit; j += 4) {
        // Pixel k of the load is column j + k's left tap, k + 1 its right one.
        const __m256i o =
            _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(job.columnOffsets + j)));
        const __m256i k = _mm256_srli_epi64(_mm256_sub_epi64(o, _mm256_set1_epi64x(job.columnOffsets[j])), 2);
        const __m256i pairs =
            _mm256_or_si256(k, _mm256_slli_epi64(_mm256_add_epi64(k, _mm256_set1_epi64x(1)), 32));
        const std::ptrdiff_t at = 8 * std::ptrdiff_t{j - c.begin};
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + at), pairs);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(weight + at), weightVector(job.columnWeights + 2 * j));
    }
    c.grouped = j - c.begin;
    c.indexTable = index;
    c.weightTable = weight;
}

// Columns j .. j + 7 of a doubling from the five pixels at s, the first column the first of a pair: the
// weights 12288 and 4096 are 48 and 16 times 256, so H' = 48 s0 + 16 s1 + 32 (or 16 s0 + 48 s1 + 32) exactly,
// as one multiply-add of byte pairs.
inline void filterDoubling(const std::uint8_t* s, std::uint16_t* out)
{
    const __m256i px =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                                _mm_cvtsi32_si128(load32(s + 16)), 1);
    const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15,  //
                                                0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i weights =
        _mm256_setr_epi8(48, 16, 48, 16, 48, 16, 48, 16, 16, 48, 16, 48, 16, 48, 16, 48,  //
                         48, 16, 48, 16, 48, 16, 48, 16, 16, 48, 16, 48, 16, 48, 16, 48);
    const __m256i bias = _mm256_set1_epi16(32);
    const auto four = [&](__m256i pixels) {
        return _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, interleave), weights), bias);
    };
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        four(_mm256_permutevar8x32_epi32(px, _mm256_setr_epi32(0, 1, 0, 1, 1, 2, 1, 2))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                        four(_mm256_permutevar8x32_epi32(px, _mm256_setr_epi32(2, 3, 2, 3, 3, 4, 3, 4))));
}

// One source row filtered horizontally: 4 intermediates per column of c. A last partial group of four is
// filtered again over the end of the one before.
void horizontal(const std::uint8_t* s, const std::int32_t* offsets, const std::uint16_t* weights,
                std::uint16_t* out, const Columns& c)
{
    const std::int32_t end = c.end;
    std::int32_t j = c.begin;
    if (c.pairs >= 0) {
        for (; j < c.pairs; ++j)
            horizontalPixel(s, offsets, weights, out, j);
        for (; j + 8 <= end; j += 8)
            filterDoubling(s + offsets[j], out + 4 * j);
    }
    // Locals: the stores could alias the tables' addresses in c.
    const std::uint8_t* const index = c.indexTable;
    const std::uint8_t* const weight = c.weightTable;
    for (std::ptrdiff_t at = 0, grouped = 8 * std::ptrdiff_t{c.grouped}; at < grouped; at += 32, j += 4) {
        const __m256i px = _mm256_permutevar8x32_epi32(load256(s + offsets[j]), load256(index + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), filterPairs(px, load256(weight + at)));
    }
    if (end - c.begin < 4) {
        for (; j < end; ++j)
            horizontalPixel(s, offsets, weights, out, j);
        return;
    }
    for (; j + 4 <= end; j += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j),
                            filterFour(s, offsets + j, weights + 2 * j));
    if (j < end)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * (end - 4)),
                            filterFour(s, offsets + end - 4, weights + 2 * (end - 4)));
}

// A row on a source row (lower weight 0): out = H' >> 6 = (w0 * s0 + w1 * s1 + roundedBias) >> 14.
template <bool Stream>
void single(const std::uint8_t* s, const std::int32_t* offsets, const std::uint16_t* weights, std::uint8_t* d,
            std::int32_t begin, std::int32_t end)
{
    const auto eight = [&](std::int32_t j) {
        const __m256i a = _mm256_srai_epi16(filterFour(s, offsets + j, weights + 2 * j), 6);
        const __m256i b = _mm256_srai_epi16(filterFour(s, offsets + j + 4, weights + 2 * j + 8), 6);
        // Packing works per 128-bit lane: the 64-bit quarters come out as 0, 2, 1, 3.
        store<Stream>(d + 4 * j, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    };
    std::int32_t j = begin;
    if (Stream)
        for (; j < end && !lineStart(d + 4 * j); ++j)
            singlePixel(s, offsets, weights, d, j);
    for (const std::int32_t stop = wholeLines<Stream>(j, end); j + 8 <= stop; j += 8)
        eight(j);
    if (!Stream && j < end && end - begin >= 8) {
        eight(end - 8);
        return;
    }
    for (; j < end; ++j)
        singlePixel(s, offsets, weights, d, j);
}

// The blend of the 128-bit levels: out = (B + high half of (4k) * (H1' - H0')) >> 6, exact; B is H0' for
// weights below 8192, else H1'. A last partial vector is blended again over the end of the one before, or, in
// narrow rows, two pixels at a time: the row buffers hold 16 bytes per column, so reading past the last pixel
// stays inside them.
template <bool Stream, bool FromUpper>
void blendRows(const std::uint16_t* upper, const std::uint16_t* lower, std::int32_t wy, std::uint8_t* d,
               std::int32_t begin, std::int32_t end)
{
    const __m256i k4 = _mm256_set1_epi16(static_cast<short>(4 * (FromUpper ? wy : wy - 16384)));
    const auto eight = [&](std::int32_t j) {
        auto blend = [&](std::int32_t k) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + k));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + k));
            return _mm256_srai_epi16(
                _mm256_add_epi16(FromUpper ? a : b, _mm256_mulhi_epi16(k4, _mm256_sub_epi16(b, a))), 6);
        };
        const __m256i packed = _mm256_packus_epi16(blend(4 * j), blend(4 * j + 16));
        store<Stream>(d + 4 * j, _mm256_permute4x64_epi64(packed, 0xD8));
    };
    std::int32_t j = begin;
    if (Stream)
        for (; j < end && !lineStart(d + 4 * j); ++j)
            verticalPixel(upper, lower, wy, d, j);
    for (const std::int32_t stop = wholeLines<Stream>(j, end); j + 8 <= stop; j += 8)
        eight(j);
    if (!Stream && j < end && end - begin >= 8) {
        eight(end - 8);
        return;
    }
    const __m128i k4x = _mm256_castsi256_si128(k4);
    for (; j < end; j += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 4 * j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 4 * j));
        const __m128i two =
            _mm_srai_epi16(_mm_add_epi16(FromUpper ? a : b, _mm_mulhi_epi16(k4x, _mm_sub_epi16(b, a))), 6);
        const __m128i bytes = _mm_packus_epi16(two, two);
        if (end - j >= 2)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 4 * j), bytes);
        else
            _mm_storeu_si32(d + 4 * j, bytes);
    }
}

#include "x86/LinearRows.inc"

void linearInterior(const LinearJob& job)
{
    if (canStream(job.stream, job.dst, job.dstStep)) {
        interior<true>(job);
        _mm_sfence();
    } else {
        interior<false>(job);
    }
}

}  // namespace

extern const KernelSet level4Kernels;
const KernelSet level4Kernels = {"avx2", nearest, linearInterior, vectorLinearEdges, true};

}  // namespace VT::ImageResize::DETAIL
