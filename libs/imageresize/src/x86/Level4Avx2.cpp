// Level code path: AVX2 (with FMA, BMI1 and BMI2 present). 256-bit kernels; stores bypass the cache when a call
// touches more than the cache holds. Internal linkage only, for the same reason as the 128-bit levels.

#include <immintrin.h>

#include <cstring>

#include "common/Kernels.h"

namespace VT::ImageResize::detail {

namespace {

inline int load32(const std::uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return v;
}

inline bool aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }

bool unitSteps(const std::int32_t* offsets, std::int32_t width) {
    for (std::int32_t j = 1; j < width; ++j) {
        const std::int32_t step = offsets[j] - offsets[j - 1];
        if (step != 0 && step != 4) return false;
    }
    return true;
}

template <bool Stream>
inline void store(std::uint8_t* d, __m256i v) {
    if (Stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(d), v);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
}

// One group of n destination rows that share source row s. Stream: every row of the group starts its vector
// part at a 32-byte boundary (the scalar head takes the pixels before it).
template <bool Stream>
void nearestRows(const std::uint8_t* s, const std::int32_t* offsets, std::int32_t w, bool enlarging, std::uint8_t* d,
                 std::ptrdiff_t dstStep, std::int32_t n) {
    std::int32_t j = 0;
    if (Stream) {
        for (; j < w && !aligned32(d + 4 * j); ++j) {
            const int px = load32(s + offsets[j]);
            for (std::int32_t k = 0; k < n; ++k) std::memcpy(d + k * dstStep + 4 * j, &px, 4);
        }
    }
    if (enlarging) {
        // 8 columns lie within the 8 source pixels from the block's first offset; the load must not pass the
        // last source pixel the window uses.
        const std::int32_t last = offsets[w - 1];
        for (; j + 8 <= w && offsets[j] + 28 <= last; j += 8) {
            const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + j));
            const __m256i index = _mm256_srli_epi32(_mm256_sub_epi32(o, _mm256_set1_epi32(offsets[j])), 2);
            const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + offsets[j]));
            const __m256i out = _mm256_permutevar8x32_epi32(px, index);
            for (std::int32_t k = 0; k < n; ++k) store<Stream>(d + k * dstStep + 4 * j, out);
        }
    }
    for (; j + 8 <= w; j += 8) {
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + j));
        const __m256i out = _mm256_i32gather_epi32(reinterpret_cast<const int*>(s), o, 1);
        for (std::int32_t k = 0; k < n; ++k) store<Stream>(d + k * dstStep + 4 * j, out);
    }
    for (; j < w; ++j) {
        const int px = load32(s + offsets[j]);
        for (std::int32_t k = 0; k < n; ++k) std::memcpy(d + k * dstStep + 4 * j, &px, 4);
    }
}

void nearest(const NearestJob& job) {
    const bool enlarging = unitSteps(job.columnOffsets, job.width);
    // Streaming keeps one alignment for all rows of a group only when the stride is a multiple of 32.
    const bool stream = job.stream && (job.dstStep & 31) == 0 && (reinterpret_cast<std::uintptr_t>(job.dst) & 3) == 0;
    for (std::int32_t i = 0; i < job.height;) {
        std::int32_t n = 1;
        while (i + n < job.height && job.rowOffsets[i + n] == job.rowOffsets[i]) ++n;
        const std::uint8_t* s = job.src + job.rowOffsets[i] * job.srcStep;
        std::uint8_t* d = job.dst + i * job.dstStep;
        if (stream)
            nearestRows<true>(s, job.columnOffsets, job.width, enlarging, d, job.dstStep, n);
        else
            nearestRows<false>(s, job.columnOffsets, job.width, enlarging, d, job.dstStep, n);
        i += n;
    }
    if (stream) _mm_sfence();
}

void horizontal(const std::uint8_t* s, const std::int32_t* offsets, const std::uint16_t* weights, std::uint16_t* out,
                std::int32_t begin, std::int32_t end) {
    const char z = -128;
    const __m256i first = _mm256_setr_epi8(0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z,  //
                                           0, z, 4, z, 1, z, 5, z, 2, z, 6, z, 3, z, 7, z);
    const __m256i second = _mm256_setr_epi8(8, z, 12, z, 9, z, 13, z, 10, z, 14, z, 11, z, 15, z,  //
                                            8, z, 12, z, 9, z, 13, z, 10, z, 14, z, 11, z, 15, z);
    const __m256i evenPairs = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i oddPairs = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const __m256i round = _mm256_set1_epi32(128);
    std::int32_t j = begin;
    for (; j + 4 <= end; j += 4) {
        // Lane 0 holds the taps of columns j and j + 1, lane 1 those of j + 2 and j + 3.
        const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[j]));
        const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[j + 1]));
        const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[j + 2]));
        const __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + offsets[j + 3]));
        const __m256i px =
            _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(p0, p1)), _mm_unpacklo_epi64(p2, p3), 1);
        const __m256i a = _mm256_shuffle_epi8(px, first);   // columns j, j + 2
        const __m256i b = _mm256_shuffle_epi8(px, second);  // columns j + 1, j + 3
        const __m256i pairs =
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 2 * j)));
        const __m256i wa = _mm256_permutevar8x32_epi32(pairs, evenPairs);
        const __m256i wb = _mm256_permutevar8x32_epi32(pairs, oddPairs);
        const __m256i ra = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(a, wa), round), 8);
        const __m256i rb = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(b, wb), round), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), _mm256_packs_epi32(ra, rb));
    }
    for (; j < end; ++j) {
        const std::uint8_t* p = s + offsets[j];
        const std::int32_t w0 = weights[2 * j];
        const std::int32_t w1 = weights[2 * j + 1];
        for (int ch = 0; ch < 4; ++ch)
            out[4 * j + ch] = static_cast<std::uint16_t>((w0 * p[ch] + w1 * p[4 + ch] + 128) >> 8);
    }
}

inline void verticalPixel(const std::uint16_t* upper, const std::uint16_t* lower, std::int32_t wy, std::uint8_t* d,
                          std::int32_t j) {
    for (int ch = 0; ch < 4; ++ch) {
        const std::int32_t out = (wy * lower[4 * j + ch] + (16384 - wy) * upper[4 * j + ch] + (1 << 19)) >> 20;
        d[4 * j + ch] = static_cast<std::uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
    }
}

template <bool Stream>
void vertical(const std::uint16_t* upper, const std::uint16_t* lower, std::int32_t wy, std::uint8_t* d,
              std::int32_t begin, std::int32_t end) {
    const __m256i weights = _mm256_set1_epi32((16384 - wy) | (wy << 16));
    const __m256i round = _mm256_set1_epi32(1 << 19);
    std::int32_t j = begin;
    if (Stream)
        for (; j < end && !aligned32(d + 4 * j); ++j) verticalPixel(upper, lower, wy, d, j);
    for (; j + 8 <= end; j += 8) {
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 4 * j));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 4 * j + 16));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 4 * j));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 4 * j + 16));
        auto blend = [&](__m256i lo) {
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(lo, weights), round), 20);
        };
        const __m256i r0 = blend(_mm256_unpacklo_epi16(a0, b0));
        const __m256i r1 = blend(_mm256_unpackhi_epi16(a0, b0));
        const __m256i r2 = blend(_mm256_unpacklo_epi16(a1, b1));
        const __m256i r3 = blend(_mm256_unpackhi_epi16(a1, b1));
        // Packing works per 128-bit lane: the 64-bit quarters come out as 0, 2, 1, 3.
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
        store<Stream>(d + 4 * j, _mm256_permute4x64_epi64(packed, 0xD8));
    }
    for (; j < end; ++j) verticalPixel(upper, lower, wy, d, j);
}

template <bool Stream>
void interior(const LinearJob& job) {
    std::uint16_t* upper = job.rowBuffers[0];
    std::uint16_t* lower = job.rowBuffers[1];
    const std::int32_t begin = job.columnBegin;
    const std::int32_t end = job.columnEnd;
    std::int32_t previous = 0;
    for (std::int32_t i = job.rowBegin; i < job.rowEnd; ++i) {
        const std::int32_t r = job.rowOffsets[i];
        const std::uint8_t* row = job.src + r * job.srcStep;
        if (i == job.rowBegin || r < previous || r > previous + 1) {
            horizontal(row, job.columnOffsets, job.columnWeights, upper, begin, end);
            horizontal(row + job.srcStep, job.columnOffsets, job.columnWeights, lower, begin, end);
        } else if (r == previous + 1) {
            std::uint16_t* t = upper;
            upper = lower;
            lower = t;
            horizontal(row + job.srcStep, job.columnOffsets, job.columnWeights, lower, begin, end);
        }
        previous = r;
        vertical<Stream>(upper, lower, job.rowWeights[i], job.dst + i * job.dstStep, begin, end);
    }
}

void linearInterior(const LinearJob& job) {
    if (job.stream) {
        interior<true>(job);
        _mm_sfence();
    } else {
        interior<false>(job);
    }
}

}  // namespace

extern const KernelSet level4Kernels;
const KernelSet level4Kernels = {"avx2", nearest, linearInterior};

}  // namespace VT::ImageResize::detail
