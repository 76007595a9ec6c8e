// Bilinear tables, the filters' arithmetic on hand-worked pictures, edge bands and border types.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/Pictures.h"
#include "vt/imageresize/ImageResize.h"

namespace VT::ImageResize {
namespace {

using testing::Picture;
using testing::Resizer;

struct AxisCase {
    const char* what;
    std::int32_t src;
    std::int32_t dst;
    std::vector<std::int32_t> indexes;
    std::vector<std::uint16_t> weights;  // of the next pixel
    std::int32_t leading;
    std::int32_t trailing;
};

TEST(LinearTables, IndexesWeightsAndEdgeCounts)
{
    const AxisCase cases[] = {
        // p = -0.25, 0.25, 0.75, 1.25
        {"doubling", 2, 4, {-1, 0, 0, 1}, {12288, 4096, 12288, 4096}, 1, 1},
        {"same size", 5, 5, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, 0, 1},
        // p = -1/3, 0, 1/3, 2/3, 1, 4/3: the positions 0 and 1 must land exactly on the source pixels.
        {"3x enlargement", 2, 6, {-1, 0, 0, 0, 1, 1}, {10922, 0, 5461, 10922, 0, 5461}, 1, 2},
        // p = 1, 4, 7
        {"3x reduction", 9, 3, {1, 4, 7}, {0, 0, 0}, 0, 0},
        // p = 0.5, 2.5
        {"halving", 4, 2, {0, 2}, {8192, 8192}, 0, 0},
    };
    for (const AxisCase& c : cases) {
        Resizer r = testing::makeResizer(Interpolation::linear, {c.src, c.src}, {c.dst, c.dst}, 21);
        ASSERT_EQ(r.initStatus, Status::ok) << c.what;
        const ResizeSpecAxis& v = r.record().vertical;
        const ResizeSpecAxis& h = r.record().horizontal;
        EXPECT_EQ(std::vector<std::int32_t>(v.indexes, v.indexes + c.dst), c.indexes) << c.what;
        EXPECT_EQ(std::vector<std::int32_t>(h.indexes, h.indexes + c.dst), c.indexes) << c.what;
        EXPECT_EQ(std::vector<std::uint16_t>(v.weights, v.weights + c.dst), c.weights) << c.what;
        std::vector<std::uint16_t> pairs;
        for (std::uint16_t w : c.weights) {
            pairs.push_back(static_cast<std::uint16_t>(16384 - w));
            pairs.push_back(w);
        }
        EXPECT_EQ(std::vector<std::uint16_t>(h.weights, h.weights + 2 * c.dst), pairs) << c.what;
        EXPECT_EQ(v.leading, c.leading) << c.what;
        EXPECT_EQ(h.leading, c.leading) << c.what;
        EXPECT_EQ(v.trailing, c.trailing) << c.what;
        EXPECT_EQ(h.trailing, c.trailing) << c.what;
    }
}

TEST(LinearTables, PositionsOnAHalfKeepTheirFullWeight)
{
    // 2 to 49: p = 24.5 x 2/49 - 0.5 is 0.5 but comes out just below it in double; the weight must still be
    // 8192, not 8191.
    Resizer r = testing::makeResizer(Interpolation::linear, {2, 2}, {49, 49}, 21);
    ASSERT_EQ(r.initStatus, Status::ok);
    EXPECT_EQ(r.record().vertical.indexes[24], 0);
    EXPECT_EQ(r.record().vertical.weights[24], 8192);
    EXPECT_EQ(r.record().horizontal.weights[49], 8192);  // the pair (8192, 8192) of column 24
    EXPECT_EQ(r.record().horizontal.weights[48], 8192);
}

// The tables against the position formula in its plain form, for every pair of small sizes (enlarging,
// reducing, equal, and ratios whose positions fall on source pixels or halves).
TEST(LinearTables, FollowThePositionFormula)
{
    for (std::int32_t src = 2; src <= 40; ++src) {
        for (std::int32_t dst = 1; dst <= 90; ++dst) {
            Resizer r = testing::makeResizer(Interpolation::linear, {src, 2}, {dst, 1});
            ASSERT_EQ(r.initStatus, Status::ok);
            const ResizeSpecAxis& h = r.record().horizontal;
            const double ratio = static_cast<double>(h.srcReduced) / static_cast<double>(h.dstReduced);
            std::int32_t leading = 0, trailing = 0;
            for (std::int32_t i = 0; i < dst; ++i) {
                const volatile double scaled = (i + 0.5) * ratio;  // rounded as the library rounds it
                const double p = scaled - 0.5;
                const double index = std::floor(p);
                const auto weight = static_cast<std::int32_t>((p - index) * 16384.0 + 1e-7);
                ASSERT_EQ(h.indexes[i], static_cast<std::int32_t>(index))
                    << src << " -> " << dst << " at " << i;
                ASSERT_EQ(h.weights[2 * i + 1], weight) << src << " -> " << dst << " at " << i;
                ASSERT_EQ(h.weights[2 * i], 16384 - weight);
                leading += p < 0.0;
                trailing += p >= src - 1.0;
            }
            ASSERT_EQ(h.leading, leading) << src << " -> " << dst;
            ASSERT_EQ(h.trailing, trailing) << src << " -> " << dst;
        }
    }
}

void setChannels(Picture& p, std::int32_t x, std::int32_t y, std::array<std::uint8_t, 4> px)
{
    std::memcpy(p.at(x, y), px.data(), 4);
}

using Grid = std::array<std::array<int, 4>, 4>;

Grid channel(const Picture& p, int ch)
{
    Grid g{};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            g[y][x] = p.at(x, y)[ch];
    return g;
}

TEST(LinearResize, DoublingTwoByTwo)
{
    // Channel 0 ramps left to right, channel 1 top to bottom, channel 2 is flat and channel 3 lights only the
    // bottom-right pixel.
    Picture src(2, 2);
    setChannels(src, 0, 0, {0, 0, 77, 0});
    setChannels(src, 1, 0, {255, 0, 77, 0});
    setChannels(src, 0, 1, {0, 255, 77, 0});
    setChannels(src, 1, 1, {255, 255, 77, 255});
    Resizer r = testing::makeResizer(Interpolation::linear, {2, 2}, {4, 4}, 5);
    Picture dst(4, 4, 1, 4);
    ASSERT_EQ(resizeLinear8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {4, 4},
                              borderReplicate, nullptr, r.spec.data(), r.buffer.data()),
              Status::ok);
    // Edge rows and columns round 4096 * 255 to 64 and 12288 * 255 to 191, as the interior does.
    const std::array<int, 4> ramp{0, 64, 191, 255};
    const Grid horizontalRamp{ramp, ramp, ramp, ramp};
    const Grid verticalRamp{{{0, 0, 0, 0}, {64, 64, 64, 64}, {191, 191, 191, 191}, {255, 255, 255, 255}}};
    const Grid flat{{{77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}, {77, 77, 77, 77}}};
    // Interior: (4096 * 4080 + 2^19) >> 20 = 16, (12288 * 4080 + 2^19) >> 20 = 48,
    // (12288 * 12240 + 2^19) >> 20 = 143.
    const Grid corner{{{0, 0, 0, 0}, {0, 16, 48, 64}, {0, 48, 143, 191}, {0, 64, 191, 255}}};
    EXPECT_EQ(channel(dst, 0), horizontalRamp);
    EXPECT_EQ(channel(dst, 1), verticalRamp);
    EXPECT_EQ(channel(dst, 2), flat);
    EXPECT_EQ(channel(dst, 3), corner);
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 4, 4));
}

TEST(LinearResize, SameSizeCopiesTheSource)
{
    std::mt19937 random(7);
    Picture src(9, 6);
    src.fillRandom(random);
    Resizer r = testing::makeResizer(Interpolation::linear, {9, 6}, {9, 6});
    Picture dst(9, 6);
    ASSERT_EQ(resizeLinear8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {9, 6},
                              borderReplicate, nullptr, r.spec.data(), r.buffer.data()),
              Status::ok);
    EXPECT_EQ(dst.bytes(), src.bytes());
}

TEST(LinearResize, InteriorHalfwayBetweenBlackAndWhite)
{
    // 4x2 -> 2x2: column 0 lies halfway between source columns 0 and 1 (8192 each), row 0 on source row 0.
    Picture src(4, 2);
    src.fill(0);
    setChannels(src, 1, 0, {255, 255, 255, 255});
    Resizer r = testing::makeResizer(Interpolation::linear, {4, 2}, {2, 2});
    ASSERT_EQ(r.record().horizontal.weights[1], 8192);
    ASSERT_EQ(r.record().vertical.weights[0], 0);
    ASSERT_EQ(r.record().vertical.leading, 0);
    Picture dst(2, 2);
    ASSERT_EQ(resizeLinear8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {2, 2},
                              borderReplicate, nullptr, r.spec.data(), r.buffer.data()),
              Status::ok);
    // H = (8192 * 255 + 128) >> 8 = 8160, out = (16384 * 8160 + 2^19) >> 20 = 128.
    EXPECT_EQ(dst.at(0, 0)[0], 128);
}

TEST(LinearResize, TopBandHalfwayBetweenBlackAndWhite)
{
    // 4x2 -> 2x4: the top row lies before source row 0, so it interpolates row 0 along the row only.
    Picture src(4, 2);
    src.fill(0);
    setChannels(src, 1, 0, {255, 255, 255, 255});
    Resizer r = testing::makeResizer(Interpolation::linear, {4, 2}, {2, 4});
    ASSERT_EQ(r.record().vertical.leading, 1);
    Picture dst(2, 4);
    ASSERT_EQ(resizeLinear8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {2, 4},
                              borderReplicate, nullptr, r.spec.data(), r.buffer.data()),
              Status::ok);
    // v = 8192 * 255, R(v) = (v + 8192 + 1) >> 14 = 128.
    EXPECT_EQ(dst.at(0, 0)[0], 128);
}

TEST(LinearResize, EdgeRoundingCarriesOddQuotients)
{
    // Source 2 x 5 to 4 x 8193: destination row 1638 lies on source row 0 with lower weight 8191, and column
    // 0 is an edge column. Source column 0 holds 1 over 2, so v = 16384 + 8191 = 24575: an odd quotient whose
    // rounding carries, R(v) = (24575 + 8193) >> 14 = 2 (plain rounding would give 1).
    Picture src(2, 5);
    src.fill(0);
    setChannels(src, 0, 0, {1, 1, 1, 1});
    setChannels(src, 0, 1, {2, 2, 2, 2});
    Resizer r = testing::makeResizer(Interpolation::linear, {2, 5}, {4, 8193});
    ASSERT_EQ(r.record().vertical.indexes[1638], 0);
    ASSERT_EQ(r.record().vertical.weights[1638], 8191);
    Picture dst(4, 8193);
    ASSERT_EQ(resizeLinear8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {4, 8193},
                              borderReplicate, nullptr, r.spec.data(), r.buffer.data()),
              Status::ok);
    EXPECT_EQ(dst.at(0, 1638)[0], 2);
}

// 2x2 black source inside a white margin, doubled: which border sides read the margin.
class BorderTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        src.fill(255);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                setChannels(src, x, y, {0, 0, 0, 0});
    }
    Status run(BorderType border)
    {
        dst.fill(testing::guardByte);
        return resizeLinear8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {4, 4}, border,
                               nullptr, r.spec.data(), r.buffer.data());
    }
    Picture src{2, 2, 1};
    Picture dst{4, 4, 1};
    Resizer r = testing::makeResizer(Interpolation::linear, {2, 2}, {4, 4});
};

TEST_F(BorderTypes, ReplicateNeverReadsTheMargin)
{
    ASSERT_EQ(run(borderReplicate), Status::ok);
    const Grid black{};
    EXPECT_EQ(channel(dst, 0), black);
}

TEST_F(BorderTypes, InMemoryFiltersTheWholeWindow)
{
    ASSERT_EQ(run(borderInMemory), Status::ok);
    // Corner: H(row -1) = 16320, H(row 0) = (4096 * 255 + 128) >> 8 = 4080,
    // out = (12288 * 4080 + 4096 * 16320 + 2^19) >> 20 = 112.
    const Grid expected{{{112, 64, 64, 112}, {64, 0, 0, 64}, {64, 0, 0, 64}, {112, 64, 64, 112}}};
    EXPECT_EQ(channel(dst, 0), expected);
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 4, 4));
}

TEST_F(BorderTypes, TopInMemory)
{
    ASSERT_EQ(run(borderReplicate | borderInMemTop), Status::ok);
    // Row 0 blends the margin row above with weight 4096: 64 in the interior and, through source columns 0
    // and 1, in the edge columns; the other sides still replicate the black source.
    const Grid expected{{{64, 64, 64, 64}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
    EXPECT_EQ(channel(dst, 0), expected);
}

TEST_F(BorderTypes, EachSideInMemory)
{
    ASSERT_EQ(run(borderReplicate | borderInMemLeft | borderInMemBottom), Status::ok);
    const Grid expected{{{0, 0, 0, 0}, {64, 0, 0, 0}, {64, 0, 0, 0}, {112, 64, 64, 64}}};
    EXPECT_EQ(channel(dst, 0), expected);
    ASSERT_EQ(run(borderReplicate | borderInMemRight), Status::ok);
    const Grid right{{{0, 0, 0, 0}, {0, 0, 0, 64}, {0, 0, 0, 64}, {0, 0, 0, 0}}};
    EXPECT_EQ(channel(dst, 0), right);
}

TEST_F(BorderTypes, UnsupportedTypesAreRefusedFirst)
{
    for (BorderType border : {0, 0x10, 0x12, 0x1F, 0x100, 0x101, -1, -15}) {
        EXPECT_EQ(resizeLinear8u4(nullptr, 0, nullptr, 0, {0, 0}, {0, 0}, border, nullptr, nullptr, nullptr),
                  Status::unsupportedBorder)
            << border;
    }
    EXPECT_EQ(run(0x31), Status::ok);
    EXPECT_EQ(run(0xF1), Status::ok);
}

TEST(LinearResize, ChecksInOrder)
{
    Picture src(4, 4);
    Resizer r = testing::makeResizer(Interpolation::linear, {4, 4}, {2, 2});
    Resizer nearest = testing::makeResizer(Interpolation::nearest, {4, 4}, {2, 2});
    Picture dst(2, 2, 1);
    const std::uint8_t* s = src.at(0, 0);
    std::uint8_t* d = dst.at(0, 0);
    const std::int32_t ss = src.stride();
    const std::int32_t ds = dst.stride();
    void* spec = r.spec.data();
    void* buffer = r.buffer.data();
    EXPECT_EQ(resizeLinear8u4(nullptr, ss, d, ds, {0, 0}, {0, 2}, 1, nullptr, spec, buffer),
              Status::nullPointer);
    EXPECT_EQ(resizeLinear8u4(s, ss, d, ds, {0, 0}, {2, 2}, 1, nullptr, spec, nullptr), Status::nullPointer);
    EXPECT_EQ(resizeLinear8u4(s, ss, d, ds, {0, 0}, {2, 0}, 1, nullptr, spec, buffer), Status::nothingToDo);
    EXPECT_EQ(resizeLinear8u4(s, ss, d, ds, {0, 0}, {-2, 2}, 1, nullptr, spec, buffer), Status::sizeError);
    EXPECT_EQ(resizeLinear8u4(s, ss, d, ds, {2, 0}, {2, 2}, 1, nullptr, spec, buffer), Status::offsetOutside);
    EXPECT_EQ(resizeLinear8u4(s, ss, d, ds, {0, 0}, {2, 2}, 1, nullptr, nearest.spec.data(), buffer),
              Status::badContext);
    EXPECT_EQ(resizeLinear8u4(s, ss, d, ds, {0, 0}, {3, 2}, 1, nullptr, spec, buffer), Status::windowCut);
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 2, 2));
}

}  // namespace
}  // namespace VT::ImageResize
