// Every processor level's compositing kernels give the portable kernels' pixels bit for bit: on random
// blocks with vector tails, on blocks that take every value of the operands a rule depends on, and through
// the exact integer identities the vector kernels are built on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "common/CompositeKernels.h"

namespace {

using namespace VT::UIA::detail;

bool runnable(int level)
{
    return level < 4 || (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
}

struct Block {
    std::vector<std::uint32_t> src, dst;
    std::int32_t width, height, srcStride, dstStride;
};

// Every pair of source and target alpha, with random colours, in rows whose widths leave vector tails.
std::vector<Block> blocks()
{
    std::mt19937 random(15);
    std::vector<Block> out;
    for (std::int32_t width : {256, 1, 3, 7, 8, 9, 15, 17, 31, 33}) {
        const std::int32_t height = width == 256 ? 256 : 23;
        Block b{{}, {}, width, height, width + 3, width + 5};
        b.src.resize(std::size_t(b.srcStride) * height);
        b.dst.resize(std::size_t(b.dstStride) * height);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < b.srcStride; ++x) {
                std::uint32_t a = width == 256 ? static_cast<std::uint32_t>(x & 0xFF) : random() & 0xFF;
                if (width != 256 && (random() & 3) == 0)
                    a = (random() & 1) ? 255 : 0;  // runs of opaque and transparent pixels too
                b.src[std::size_t(y) * b.srcStride + x] = a << 24 | (random() & 0xFFFFFF);
            }
            for (std::int32_t x = 0; x < b.dstStride; ++x) {
                std::uint32_t a = width == 256 ? static_cast<std::uint32_t>(y) : random() & 0xFF;
                if (width != 256 && (random() & 3) == 0)
                    a = (random() & 1) ? 255 : 0;
                b.dst[std::size_t(y) * b.dstStride + x] = a << 24 | (random() & 0xFFFFFF);
            }
        }
        out.push_back(std::move(b));
        // Whole vectors of one alpha, where the kernels take their shortcuts.
        Block uniform = out.back();
        for (std::size_t i = 0; i < uniform.src.size(); ++i)
            uniform.src[i] = (i / 64 % 3 == 0   ? 0xFF000000u
                              : i / 64 % 3 == 1 ? 0u
                                                : uniform.src[i] & 0xFF000000u) |
                             (uniform.src[i] & 0xFFFFFF);
        for (std::size_t i = 0; i < uniform.dst.size(); ++i)
            uniform.dst[i] |= i / 128 % 2 == 0 ? 0xFF000000u : 0u;
        out.push_back(std::move(uniform));
    }
    return out;
}

using KernelRun = std::function<void(const CompositeKernels&, const BlockJob&)>;

void compareOnBlock(const Block& b, const KernelRun& run)
{
    std::vector<std::uint32_t> expected = b.dst;
    run(portableCompositeKernels,
        BlockJob{expected.data(), b.dstStride, b.src.data(), b.srcStride, b.width, b.height});
    for (int level = 0; level < 5; ++level) {
        if (!runnable(level))
            continue;
        const CompositeKernels& kernels = compositeKernelsForLevel(level);
        std::vector<std::uint32_t> actual = b.dst;
        run(kernels, BlockJob{actual.data(), b.dstStride, b.src.data(), b.srcStride, b.width, b.height});
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::size_t x = i % b.dstStride, y = i / b.dstStride;
            ASSERT_EQ(actual[i], expected[i])
                << kernels.name << " level " << level << ", width " << b.width << ", pixel " << x << "," << y
                << std::hex << ": source " << (b.src.empty() ? 0 : b.src[y * b.srcStride + x]) << " target "
                << b.dst[i];
        }
    }
}

void compareWithPortable(const KernelRun& run)
{
    for (const Block& b : blocks()) {
        compareOnBlock(b, run);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Blocks that together take every value of three 8-bit operands: one block per value of the first, one row
// per value of the second, and along each row every value of the third, three at a time in the blue, green
// and red channels of a pixel (86 pixels, so rows end in a vector tail). `pixel` makes the source and target
// pixel from the three values and the pixel's position.
using Pixels = std::function<void(std::uint32_t first, std::uint32_t second, std::uint32_t third3[3],
                                  std::uint32_t& src, std::uint32_t& dst)>;

void compareOnEveryTriple(const Pixels& pixel, const KernelRun& run)
{
    constexpr std::int32_t width = 86;
    std::mt19937 random(24);
    for (std::uint32_t first = 0; first < 256; ++first) {
        Block b{{}, {}, width, 256, width, width};
        b.src.resize(std::size_t(width) * 256);
        b.dst.resize(b.src.size());
        for (std::uint32_t second = 0; second < 256; ++second) {
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t third[3];
                for (std::uint32_t c = 0; c < 3; ++c)
                    third[c] = (3 * static_cast<std::uint32_t>(x) + c) & 0xFF;
                std::uint32_t& src = b.src[second * width + x];
                std::uint32_t& dst = b.dst[second * width + x];
                src = random();
                dst = random();
                pixel(first, second, third, src, dst);
            }
        }
        compareOnBlock(b, run);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Runs of 8 pixels of one alpha, 0 to 248 and 255, for x from 0 to 255.
std::uint32_t runAlpha(std::int32_t x)
{
    return x / 8 == 31 ? 255u : static_cast<std::uint32_t>(x / 8 * 8 % 256);
}

std::uint32_t channels(const std::uint32_t c[3]) { return c[2] << 16 | c[1] << 8 | c[0]; }

TEST(CompositeLevels, Blend)
{
    compareWithPortable([](const CompositeKernels& k, const BlockJob& job) { k.blend(job); });
}

// Over an opaque target k is the source alpha: every k with every source and target channel.
TEST(CompositeLevels, BlendEveryFactorAndChannelPair)
{
    compareOnEveryTriple(
        [](std::uint32_t k, std::uint32_t cs, std::uint32_t cd[3], std::uint32_t& src, std::uint32_t& dst) {
            src = k << 24 | cs * 0x010101u;
            dst = 0xFF000000u | channels(cd);
        },
        [](const CompositeKernels& k, const BlockJob& job) { k.blend(job); });
}

TEST(CompositeLevels, Dye)
{
    for (std::uint32_t colour : {0xFF123456u, 0x80FFFFFFu, 0x01FF00FFu, 0x00ABCDEFu, 0xFE000000u}) {
        SCOPED_TRACE(colour);
        compareWithPortable([colour](const CompositeKernels& k, const BlockJob& job) { k.dye(job, colour); });
    }
}

// Every colour alpha with every mask alpha, in runs of one mask alpha and mixed.
TEST(CompositeLevels, DyeEveryAlphaPair)
{
    std::mt19937 random(16);
    Block b{{}, {}, 256 + 5, 4, 256 + 5, 256 + 5};
    for (std::int32_t y = 0; y < b.height; ++y) {
        for (std::int32_t x = 0; x < b.width; ++x) {
            const std::uint32_t a = y % 2 == 0 ? runAlpha(x) : random() & 0xFF;
            b.src.push_back(a << 24 | (random() & 0xFFFFFF));
            b.dst.push_back(random());
        }
    }
    for (std::uint32_t alpha = 1; alpha < 256; ++alpha) {
        const std::uint32_t colour = alpha << 24 | (random() & 0xFFFFFF);
        SCOPED_TRACE(colour);
        compareOnBlock(b, [colour](const CompositeKernels& k, const BlockJob& job) { k.dye(job, colour); });
        if (HasFatalFailure())
            return;
    }
}

TEST(CompositeLevels, CopySimple)
{
    compareWithPortable([](const CompositeKernels& k, const BlockJob& job) { k.copySimple(job); });
}

TEST(CompositeLevels, CopyOver)
{
    compareWithPortable([](const CompositeKernels& k, const BlockJob& job) { k.copyOver(job); });
}

// The straight-alpha over with every pair of alphas and every value of one channel operand, the other random.
// Each row has one target alpha, so whole vectors of opaque and of transparent targets occur too.
TEST(CompositeLevels, CopyOverEveryAlphaPairAndChannel)
{
    const KernelRun copyOver = [](const CompositeKernels& k, const BlockJob& job) { k.copyOver(job); };
    compareOnEveryTriple(
        [](std::uint32_t sa, std::uint32_t da, std::uint32_t cs[3], std::uint32_t& src, std::uint32_t& dst) {
            src = sa << 24 | channels(cs);
            dst = da << 24 | (dst & 0xFFFFFF);
        },
        copyOver);
    compareOnEveryTriple(
        [](std::uint32_t sa, std::uint32_t da, std::uint32_t cd[3], std::uint32_t& src, std::uint32_t& dst) {
            src = sa << 24 | (src & 0xFFFFFF);
            dst = da << 24 | channels(cd);
        },
        copyOver);
}

TEST(CompositeLevels, SolidColourFills)
{
    // Every colour alpha the over fill takes over every target alpha, in runs of one target alpha and mixed.
    std::mt19937 random(17);
    Block b{{}, {}, 256 + 3, 4, 0, 256 + 3};
    for (std::int32_t y = 0; y < b.height; ++y)
        for (std::int32_t x = 0; x < b.width; ++x) {
            const std::uint32_t a = y % 2 == 0 ? runAlpha(x) : random() & 0xFF;
            b.dst.push_back(a << 24 | (random() & 0xFFFFFF));
        }
    for (std::uint32_t alpha = 1; alpha < 255; ++alpha) {
        const std::uint32_t colour = alpha << 24 | (random() & 0xFFFFFF);
        SCOPED_TRACE(colour);
        compareOnBlock(b,
                       [colour](const CompositeKernels& k, const BlockJob& job) { k.fillOver(job, colour); });
        if (HasFatalFailure())
            return;
    }
    for (std::uint32_t colour : {0x01FFFFFFu, 0x80FF0000u, 0x7F00FF00u, 0xFE0000FFu, 0x40123456u}) {
        SCOPED_TRACE(colour);
        compareWithPortable(
            [colour](const CompositeKernels& k, const BlockJob& job) { k.fillOver(job, colour); });
        compareWithPortable(
            [colour](const CompositeKernels& k, const BlockJob& job) { k.fillSimple(job, colour); });
    }
}

// The identities the level-4 kernels compute with, over every value they can meet.
TEST(CompositeArithmetic, RoundedDivisionBy255IsAMultiplyHigh)
{
    for (std::uint32_t v = 0; v <= 255 * 255; ++v)
        ASSERT_EQ((v + (v >> 8) + 1) >> 8, ((v + 1) * 257) >> 16) << v;
}

TEST(CompositeArithmetic, FloorDivisionBy255)
{
    for (std::uint32_t v = 0; v <= 65279; ++v)
        ASSERT_EQ((v + 1 + ((v + 1) >> 8)) >> 8, v / 255) << v;
}

// The far term of the over, (t cd + 127) div 255 with t = (255 - sa) da, as one 32-bit product with half the
// resulting alpha added on the way; nothing reaches 2^32.
TEST(CompositeArithmetic, OverFarTermAsOneProduct)
{
    for (std::uint64_t sa = 0; sa < 256; ++sa)
        for (std::uint64_t da = 0; da < 256; ++da) {
            const std::uint64_t t = (255 - sa) * da;
            const std::uint64_t scale = 257 * t + t / 255;
            const std::uint64_t half = (sa + (t + 127) / 255) / 2;
            for (std::uint64_t cd = 0; cd < 256; ++cd) {
                const std::uint64_t sum = cd * scale + 0x8080 + (half << 16);
                ASSERT_LT(sum, std::uint64_t{1} << 32);
                ASSERT_EQ(sum >> 16, (t * cd + 127) / 255 + half) << sa << " " << da << " " << cd;
            }
        }
}

// The quotient by the resulting alpha A through the reciprocal trunc(2^24 / A) + 1, with the division in
// single precision as the kernel does it, and the numerator limited to 255 A: every A and every 16-bit n.
TEST(CompositeArithmetic, OverQuotientByReciprocal)
{
    for (std::uint64_t a = 1; a < 256; ++a) {
        const volatile float divisor = static_cast<float>(a);
        const std::uint64_t reciprocal = static_cast<std::uint64_t>(16777216.0f / divisor) + 1;
        for (std::uint64_t n = 0; n < 65536; ++n) {
            const std::uint64_t product = std::min(n, 255 * a) * reciprocal;
            ASSERT_LT(product, std::uint64_t{1} << 32);
            ASSERT_EQ(product >> 24, std::min<std::uint64_t>(n / a, 255)) << a << " " << n;
        }
    }
}

}  // namespace
