// Nearest-neighbour index tables, windows and argument checks through the public entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/Pictures.h"
#include "vt/imageresize/ImageResize.h"

namespace VT::ImageResize {
namespace {

using testing::Memory;
using testing::Picture;

struct IndexCase {
    std::int32_t src;
    std::int32_t dst;
    std::vector<std::int32_t> indexes;
};

// Each case is checked on columns (n x 1 pictures) and on rows (1 x n).
TEST(NearestTables, IndexesOnBothAxes)
{
    const IndexCase cases[] = {
        {2, 4, {0, 0, 1, 1}},        // trunc(0.25), trunc(0.75), trunc(1.25), trunc(1.75)
        {4, 2, {0, 2}},              // 1.0 and 3.0 lie on pixel borders: the pixel before is taken
        {5, 5, {0, 1, 2, 3, 4}},     // same size
        {3, 2, {0, 2}},              // 0.75 and 2.25
        {2, 6, {0, 0, 0, 1, 1, 1}},  // 3x enlargement
        {9, 3, {1, 4, 7}},           // 1.5, 4.5, 7.5
        {6, 4, {0, 2, 3, 5}},        // 0.75, 2.25, 3.75, 5.25
    };
    for (const IndexCase& c : cases) {
        Memory columns(4 * 1024, 3);
        ASSERT_EQ(initNearest({c.src, 1}, {c.dst, 1}, columns.data()), Status::ok);
        const ResizeSpecAxis& h = resizeSpecIn(columns.data())->horizontal;
        EXPECT_EQ(std::vector<std::int32_t>(h.indexes, h.indexes + c.dst), c.indexes)
            << c.src << " -> " << c.dst;
        Memory rows(4 * 1024, 11);
        ASSERT_EQ(initNearest({1, c.src}, {1, c.dst}, rows.data()), Status::ok);
        const ResizeSpecAxis& v = resizeSpecIn(rows.data())->vertical;
        EXPECT_EQ(std::vector<std::int32_t>(v.indexes, v.indexes + c.dst), c.indexes)
            << c.src << " -> " << c.dst;
    }
}

// The tables against the index formula in its plain form, for every pair of small sizes and for doublings up
// to a large destination (whose table takes a shorter road).
TEST(NearestTables, FollowTheIndexFormula)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    for (std::int32_t src = 1; src <= 40; ++src)
        for (std::int32_t dst = 1; dst <= 90; ++dst)
            sizes.emplace_back(src, dst);
    sizes.emplace_back(150000, 300000);
    sizes.emplace_back(150001, 300002);
    for (const auto& [src, dst] : sizes) {
        std::int32_t specSize = 0, initSize = 0;
        ASSERT_EQ(getSpecSize({src, 1}, {dst, 1}, Interpolation::nearest, 0, &specSize, &initSize),
                  Status::ok);
        Memory spec(specSize, 5);
        ASSERT_EQ(initNearest({src, 1}, {dst, 1}, spec.data()), Status::ok);
        const ResizeSpecAxis& h = resizeSpecIn(spec.data())->horizontal;
        const double ratio = static_cast<double>(h.srcReduced) / static_cast<double>(h.dstReduced);
        for (std::int32_t i = 0; i < dst; ++i) {
            const volatile double position = (i + 0.5) * ratio;
            ASSERT_EQ(h.indexes[i], static_cast<std::int32_t>(position - 1e-10))
                << src << " -> " << dst << " at " << i;
        }
    }
}

TEST(NearestTables, SameSizeIsIdentityForLargeSizes)
{
    const std::int32_t n = 5000;
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {n, n}, {n, n});
    ASSERT_EQ(r.initStatus, Status::ok);
    for (std::int32_t i = 0; i < n; ++i)
        ASSERT_EQ(r.record().horizontal.indexes[i], i);
}

// A picture whose pixel (x, y) holds x, y, 7 and 200, so every copy shows where it came from.
Picture labelled(std::int32_t w, std::int32_t h)
{
    Picture p(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 200};
            std::memcpy(p.at(x, y), px, 4);
        }
    return p;
}

void expectPixel(const Picture& p, std::int32_t x, std::int32_t y, std::int32_t sx, std::int32_t sy)
{
    const std::uint8_t* px = p.at(x, y);
    EXPECT_EQ(px[0], sx) << "at " << x << "," << y;
    EXPECT_EQ(px[1], sy) << "at " << x << "," << y;
    EXPECT_EQ(px[2], 7);
    EXPECT_EQ(px[3], 200);
}

TEST(NearestResize, EveryPixelCopiesItsIndexedSource)
{
    const Picture src = labelled(3, 2);
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {3, 2}, {7, 5}, 13);
    ASSERT_EQ(r.initStatus, Status::ok);
    Picture dst(7, 5, 1, 8);
    EXPECT_EQ(resizeNearest8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {7, 5},
                               r.spec.data(), r.buffer.data()),
              Status::ok);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            expectPixel(dst, x, y, r.record().horizontal.indexes[x], r.record().vertical.indexes[y]);
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 7, 5));
}

TEST(NearestResize, TileOfTheDestination)
{
    // 4x4 -> 2x2, window (1, 1, 1, 1): src designates source pixel (2, 2) and that pixel is copied.
    const Picture src = labelled(4, 4);
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {4, 4}, {2, 2});
    Picture dst(1, 1, 1);
    EXPECT_EQ(resizeNearest8u4(src.at(2, 2), src.stride(), dst.at(0, 0), dst.stride(), {1, 1}, {1, 1},
                               r.spec.data(), r.buffer.data()),
              Status::ok);
    expectPixel(dst, 0, 0, 2, 2);
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 1, 1));
}

TEST(NearestResize, LargerDestinationIsCutToTheRecord)
{
    const Picture src = labelled(4, 4);
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {4, 4}, {6, 6});
    // A window at (4, 2) asking for 5 x 9 pixels gets the 2 x 4 that remain.
    Picture dst(6, 6, 1);
    EXPECT_EQ(resizeNearest8u4(src.at(2, 1), src.stride(), dst.at(4, 2), dst.stride(), {4, 2}, {5, 9},
                               r.spec.data(), r.buffer.data()),
              Status::windowCut);
    EXPECT_TRUE(dst.onlyInsideChanged(4, 2, 2, 4));
    expectPixel(dst, 4, 2, 2, 1);
    expectPixel(dst, 5, 5, 3, 3);
}

TEST(NearestResize, OffsetOutsideTheDestinationWritesNothing)
{
    const Picture src = labelled(4, 4);
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {4, 4}, {2, 2});
    Picture dst(2, 2, 1);
    const Point outside[] = {{2, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (const Point& p : outside) {
        EXPECT_EQ(resizeNearest8u4(src.at(0, 0), src.stride(), dst.at(0, 0), dst.stride(), p, {1, 1},
                                   r.spec.data(), r.buffer.data()),
                  Status::offsetOutside);
    }
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 0, 0));
}

TEST(NearestResize, ChecksInOrder)
{
    const Picture src = labelled(4, 4);
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {4, 4}, {2, 2});
    testing::Resizer linear = testing::makeResizer(Interpolation::linear, {4, 4}, {2, 2});
    Memory blank(r.spec.size(), 0);
    Picture dst(2, 2, 1);
    const std::uint8_t* s = src.at(0, 0);
    std::uint8_t* d = dst.at(0, 0);
    void* spec = r.spec.data();
    void* buffer = r.buffer.data();
    const std::int32_t ss = src.stride();
    const std::int32_t ds = dst.stride();
    EXPECT_EQ(resizeNearest8u4(nullptr, ss, d, ds, {0, 0}, {0, 2}, spec, buffer), Status::nullPointer);
    EXPECT_EQ(resizeNearest8u4(s, ss, nullptr, ds, {0, 0}, {2, 2}, spec, buffer), Status::nullPointer);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {0, 0}, {2, 2}, nullptr, buffer), Status::nullPointer);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {0, 0}, {2, 2}, spec, nullptr), Status::nullPointer);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {9, 9}, {2, 0}, blank.data(), buffer), Status::nothingToDo);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {9, 9}, {-2, 2}, blank.data(), buffer), Status::badContext);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {9, 9}, {-2, 2}, spec, buffer), Status::sizeError);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {9, 9}, {2, 2}, spec, buffer), Status::offsetOutside);
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {0, 0}, {2, 2}, linear.spec.data(), buffer), Status::badContext);
    resizeSpecIn(spec)->antialiasing = 1;
    EXPECT_EQ(resizeNearest8u4(s, ss, d, ds, {0, 0}, {2, 2}, spec, buffer), Status::unsupportedMode);
    EXPECT_TRUE(dst.onlyInsideChanged(0, 0, 0, 0));
}

TEST(NearestResize, BottomUpSourceStep)
{
    // A negative step walks the source upwards from its last row.
    const Picture src = labelled(5, 3);
    testing::Resizer r = testing::makeResizer(Interpolation::nearest, {5, 3}, {10, 6});
    Picture dst(10, 6, 1);
    EXPECT_EQ(resizeNearest8u4(src.at(0, 2), -src.stride(), dst.at(0, 0), dst.stride(), {0, 0}, {10, 6},
                               r.spec.data(), r.buffer.data()),
              Status::ok);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            expectPixel(dst, x, y, x / 2, 2 - y / 2);
}

}  // namespace
}  // namespace VT::ImageResize
