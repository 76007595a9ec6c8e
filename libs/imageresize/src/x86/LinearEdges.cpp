// The edge bands of the vector levels, in SSE2 and without special compile options, so one copy serves every
// level. A band row is the same for every row of its band, so it is computed once and copied; a band column
// repeats one pixel along its row. The arithmetic is the portable kernels' own. Stores bypass the cache when
// the job says so (level 4).
#include <emmintrin.h>

#include <cstring>

#include "common/Kernels.h"

namespace VT::ImageResize::DETAIL {

namespace {

inline int load32(const std::uint8_t* p)
{
    int v;
    std::memcpy(&v, p, 4);
    return v;
}

// R(w0 a + w1 b) per channel, R(v) = (v + 8192 + ((v >> 14) AND 1)) >> 14, with w0 + w1 = 16384: both weights
// fit a signed 16-bit lane and the sums stay below 2^23.
inline int edgePixel(const std::uint8_t* a, const std::uint8_t* b, std::int32_t w0, std::int32_t w1)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i pa = _mm_unpacklo_epi8(_mm_cvtsi32_si128(load32(a)), zero);
    const __m128i pb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(load32(b)), zero);
    const __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(pa, pb), _mm_set1_epi32((w1 << 16) | w0));
    const __m128i odd = _mm_and_si128(_mm_srli_epi32(v, 14), _mm_set1_epi32(1));
    const __m128i r = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(v, _mm_set1_epi32(8192)), odd), 14);
    return _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(r, r), zero));
}

// n pixels from `from`, or n copies of one pixel (from null). Stores that bypass the cache need 16-byte
// boundaries: the pixels before the first line are stored one by one, which needs a destination of whole
// pixels.
void putPixels(std::uint8_t* d, const std::uint8_t* from, int pixel, std::int32_t n, bool stream)
{
    std::int32_t j = 0;
    const auto one = [&](std::int32_t k) {
        std::memcpy(d + 4 * k, from != nullptr ? static_cast<const void*>(from + 4 * k) : &pixel, 4);
    };
    const auto four = [&](std::int32_t k) {
        return from != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * k))
                               : _mm_set1_epi32(pixel);
    };
    // Only whole 64-byte lines: a line written in part past the cache costs more than it saves.
    if (stream && n >= 32 && (reinterpret_cast<std::uintptr_t>(d) & 3) == 0) {
        for (; (reinterpret_cast<std::uintptr_t>(d + 4 * j) & 63) != 0; ++j)
            one(j);
        for (const std::int32_t stop = j + (n - j) / 16 * 16; j < stop; j += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + 4 * j), four(j));
    } else if (from != nullptr) {
        std::memcpy(d, from, 4 * static_cast<std::size_t>(n));
        return;
    }
    for (; j + 4 <= n; j += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * j), four(j));
    for (; j < n; ++j)
        one(j);
}

// Source row `row` interpolated along window row d.
void bandRow(const EdgeJob& job, std::int32_t row, std::uint8_t* d)
{
    const std::int32_t lastColumn = job.sourceWidth - 1;
    const std::uint8_t* s = job.src + (row - job.baseY) * job.srcStep - std::ptrdiff_t{job.baseX} * 4;
    for (std::int32_t j = 0; j < job.width; ++j) {
        const std::int32_t index = job.columnIndexes[j];
        std::int32_t a = index;
        std::int32_t b = index + 1;
        if (index < 0)
            a = b = 0;
        if (index >= lastColumn)
            a = b = lastColumn;
        const int pixel = edgePixel(s + 4 * std::ptrdiff_t{a}, s + 4 * std::ptrdiff_t{b},
                                    job.columnWeights[2 * j], job.columnWeights[2 * j + 1]);
        std::memcpy(d + 4 * j, &pixel, 4);
    }
}

// Window rows [begin, end) of a band from source row `row`.
void band(const EdgeJob& job, std::int32_t begin, std::int32_t end, std::int32_t row)
{
    if (begin >= end)
        return;
    const std::size_t bytes = 4 * static_cast<std::size_t>(job.width);
    std::uint8_t* first = job.dst + begin * job.dstStep;
    bandRow(job, row, first);
    // Rows that overlap in memory are each computed, as the portable kernels write them.
    const bool apart = static_cast<std::size_t>(job.dstStep < 0 ? -job.dstStep : job.dstStep) >= bytes;
    for (std::int32_t i = begin + 1; i < end; ++i) {
        if (apart)
            putPixels(job.dst + i * job.dstStep, first, 0, job.width, job.stream);
        else
            bandRow(job, row, job.dst + i * job.dstStep);
    }
}

// Window rows between the bands, columns [begin, begin + n): source column `column` interpolated down it.
void bandColumns(const EdgeJob& job, std::int32_t begin, std::int32_t n, std::int32_t column)
{
    if (n <= 0)
        return;
    const std::ptrdiff_t at = std::ptrdiff_t{column - job.baseX} * 4;
    for (std::int32_t i = job.top; i < job.height - job.bottom; ++i) {
        const std::int32_t wy = job.rowWeights[i];
        const std::uint8_t* upper = job.src + (job.rowIndexes[i] - job.baseY) * job.srcStep + at;
        putPixels(job.dst + i * job.dstStep + 4 * std::ptrdiff_t{begin}, nullptr,
                  edgePixel(upper, upper + job.srcStep, 16384 - wy, wy), n, job.stream);
    }
}

}  // namespace

// The bands in the portable kernels' order, so that even rows which overlap in memory end the same.
void vectorLinearEdges(const EdgeJob& job)
{
    band(job, 0, job.top, 0);
    band(job, job.height - job.bottom, job.height, job.sourceHeight - 1);
    bandColumns(job, 0, job.left, 0);
    bandColumns(job, job.width - job.right, job.right, job.sourceWidth - 1);
    if (job.stream)
        _mm_sfence();
}

}  // namespace VT::ImageResize::DETAIL
