// Every processor level's compositing kernels give the portable kernels' pixels bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/CompositeKernels.h"

namespace {

using namespace VT::UIA::detail;

bool runnable(int level) { return level < 4 || __builtin_cpu_supports("avx2"); }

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

template <class Run> void compareWithPortable(Run run)
{
    const std::vector<Block> all = blocks();
    for (int level = 0; level < 5; ++level) {
        if (!runnable(level))
            continue;
        const CompositeKernels& kernels = compositeKernelsForLevel(level);
        for (const Block& b : all) {
            std::vector<std::uint32_t> expected = b.dst, actual = b.dst;
            run(portableCompositeKernels,
                BlockJob{expected.data(), b.dstStride, b.src.data(), b.srcStride, b.width, b.height});
            run(kernels, BlockJob{actual.data(), b.dstStride, b.src.data(), b.srcStride, b.width, b.height});
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(actual[i], expected[i])
                    << kernels.name << " level " << level << ", width " << b.width << ", pixel "
                    << i % b.dstStride << "," << i / b.dstStride << std::hex << ": source "
                    << b.src[i / b.dstStride * b.srcStride + i % b.dstStride] << " target " << b.dst[i];
            }
        }
    }
}

TEST(CompositeLevels, Blend)
{
    compareWithPortable([](const CompositeKernels& k, const BlockJob& job) { k.blend(job); });
}

TEST(CompositeLevels, Dye)
{
    for (std::uint32_t colour : {0xFF123456u, 0x80FFFFFFu, 0x01FF00FFu, 0x00ABCDEFu, 0xFE000000u}) {
        SCOPED_TRACE(colour);
        compareWithPortable([colour](const CompositeKernels& k, const BlockJob& job) { k.dye(job, colour); });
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

TEST(CompositeLevels, SolidColourFills)
{
    for (std::uint32_t colour : {0x01FFFFFFu, 0x80FF0000u, 0x7F00FF00u, 0xFE0000FFu, 0x40123456u}) {
        SCOPED_TRACE(colour);
        compareWithPortable(
            [colour](const CompositeKernels& k, const BlockJob& job) { k.fillOver(job, colour); });
        compareWithPortable(
            [colour](const CompositeKernels& k, const BlockJob& job) { k.fillSimple(job, colour); });
    }
}

}  // namespace
