// Every level's kernels against the portable ones: random sizes, windows, strides, alignments and border
// types, with guard bytes around the destination, and tiles that must assemble the whole picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "common/Dispatch.h"
#include "support/Pictures.h"

namespace VT::ImageResize {
namespace {

using DETAIL::Streaming;
using testing::Picture;
using testing::Resizer;

class Levels : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        if (!testing::levelRunnable(GetParam()))
            GTEST_SKIP() << "this processor lacks level " << GetParam();
    }
    const DETAIL::KernelSet& kernels() const { return DETAIL::kernelsForLevel(GetParam()); }
};

struct Case {
    Size src;
    Size dst;
    Point offset;
    Size window;
    std::int32_t misalignment;
    std::int32_t slack;  // spare bytes per destination row
    Streaming streaming;
    bool bottomUp;  // the source walked upwards with a negative step
};

std::string describe(const Case& c)
{
    return std::to_string(c.src.width) + "x" + std::to_string(c.src.height) + " -> " +
           std::to_string(c.dst.width) + "x" + std::to_string(c.dst.height) + " window " +
           std::to_string(c.offset.x) + "," + std::to_string(c.offset.y) + " " +
           std::to_string(c.window.width) + "x" + std::to_string(c.window.height) + " slack " +
           std::to_string(c.slack) + " stream " + std::to_string(static_cast<int>(c.streaming)) +
           (c.bottomUp ? " bottom-up" : "");
}

Case randomCase(std::mt19937& random, std::int32_t minSource)
{
    auto pick = [&random](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    Case c;
    // Mostly small pictures, some wide enough for every vector width and its tail.
    const std::int32_t maxWidth = pick(0, 3) == 0 ? 300 : 48;
    c.src = {pick(minSource, maxWidth), pick(minSource, 24)};
    c.dst = {pick(1, maxWidth), pick(1, 24)};
    // Integer factors: odd ones put positions exactly on source pixels (weights 0).
    if (pick(0, 4) == 0)
        c.dst = {c.src.width * pick(2, 5), c.src.height * pick(1, 3)};
    if (pick(0, 4) == 0) {
        c.dst = {pick(1, maxWidth / 5), pick(1, 8)};
        c.src = {std::max(minSource, c.dst.width * pick(1, 5)),
                 std::max(minSource, c.dst.height * pick(1, 3))};
    }
    c.offset = {pick(0, 3) == 0 ? 0 : pick(0, c.dst.width - 1),
                pick(0, 3) == 0 ? 0 : pick(0, c.dst.height - 1)};
    c.window = {pick(1, c.dst.width - c.offset.x + 2), pick(1, c.dst.height - c.offset.y + 2)};
    c.misalignment = pick(0, 63);
    c.slack = 4 * pick(0, 9);
    c.streaming = static_cast<Streaming>(pick(0, 2));
    c.bottomUp = pick(0, 3) == 0;
    return c;
}

Size cut(const Case& c)
{
    return {std::min(c.window.width, c.dst.width - c.offset.x),
            std::min(c.window.height, c.dst.height - c.offset.y)};
}

TEST_P(Levels, NearestMatchesPortableKernels)
{
    std::mt19937 random(1000 + GetParam());
    for (int n = 0; n < 400; ++n) {
        const Case c = randomCase(random, 1);
        Resizer r = testing::makeResizer(Interpolation::nearest, c.src, c.dst, c.misalignment);
        ASSERT_EQ(r.initStatus, Status::ok) << describe(c);
        Picture src(c.src.width, c.src.height);  // exact: any read past it is caught
        src.fillRandom(random);
        Picture expected(c.dst.width, c.dst.height, 1, c.slack);
        Picture actual(c.dst.width, c.dst.height, 1, c.slack);
        const Status want = testing::runNearest(DETAIL::scalarKernels, r, src, expected, c.offset, c.window,
                                                c.offset, Streaming::never, c.bottomUp);
        const Status got = testing::runNearest(kernels(), r, src, actual, c.offset, c.window, c.offset,
                                               c.streaming, c.bottomUp);
        ASSERT_EQ(got, want) << describe(c);
        ASSERT_EQ(actual.bytes(), expected.bytes()) << describe(c);
        const Size w = cut(c);
        ASSERT_TRUE(actual.onlyInsideChanged(c.offset.x, c.offset.y, w.width, w.height)) << describe(c);
    }
}

struct BorderChoice {
    BorderType border;
    bool needsMargin;
};

constexpr BorderChoice borders[] = {
    {borderReplicate, false},
    {borderInMemory, true},
    {borderReplicate | borderInMemTop, true},
    {borderReplicate | borderInMemBottom | borderInMemRight, true},
    {borderReplicate | borderInMemLeft, true},
    {0xF1, true},
};

TEST_P(Levels, LinearMatchesPortableKernels)
{
    std::mt19937 random(2000 + GetParam());
    for (int n = 0; n < 400; ++n) {
        const Case c = randomCase(random, 2);
        const BorderChoice b = borders[random() % std::size(borders)];
        Resizer r = testing::makeResizer(Interpolation::linear, c.src, c.dst, c.misalignment);
        ASSERT_EQ(r.initStatus, Status::ok) << describe(c);
        // Sides declared in memory are read one pixel beyond the source.
        Picture src(c.src.width, c.src.height, b.needsMargin ? 1 : 0);
        src.fillRandom(random);
        Picture expected(c.dst.width, c.dst.height, 1, c.slack);
        Picture actual(c.dst.width, c.dst.height, 1, c.slack);
        const Status want = testing::runLinear(DETAIL::scalarKernels, r, src, expected, c.offset, c.window,
                                               b.border, c.offset, Streaming::never, c.bottomUp);
        const Status got = testing::runLinear(kernels(), r, src, actual, c.offset, c.window, b.border,
                                              c.offset, c.streaming, c.bottomUp);
        ASSERT_EQ(got, want) << describe(c) << " border " << b.border;
        ASSERT_EQ(actual.bytes(), expected.bytes()) << describe(c) << " border " << b.border;
        const Size w = cut(c);
        ASSERT_TRUE(actual.onlyInsideChanged(c.offset.x, c.offset.y, w.width, w.height)) << describe(c);
    }
}

// Odd enlargement factors put destination positions exactly on source pixels; the tables and every level
// must agree there.
TEST_P(Levels, ThreeTimesEnlargement)
{
    std::mt19937 random(3000 + GetParam());
    const Size sizes[] = {{2, 2}, {7, 5}, {33, 17}, {101, 3}};
    for (const Size s : sizes) {
        const Size d{3 * s.width, 3 * s.height};
        Picture src(s.width, s.height, 1);
        src.fillRandom(random);
        for (Interpolation interpolation : {Interpolation::nearest, Interpolation::linear}) {
            Resizer r = testing::makeResizer(interpolation, s, d);
            Picture expected(d.width, d.height, 1);
            Picture actual(d.width, d.height, 1);
            if (interpolation == Interpolation::nearest) {
                testing::runNearest(DETAIL::scalarKernels, r, src, expected, {0, 0}, d);
                ASSERT_EQ(testing::runNearest(kernels(), r, src, actual, {0, 0}, d), Status::ok);
            } else {
                const Size weights{r.record().horizontal.weights[2 * 4 + 1], r.record().vertical.weights[4]};
                ASSERT_EQ(weights.width, 0) << "position 4 of a 3x enlargement lies on source pixel 1";
                ASSERT_EQ(weights.height, 0);
                for (BorderType border : {borderReplicate, borderInMemory}) {
                    testing::runLinear(DETAIL::scalarKernels, r, src, expected, {0, 0}, d, border);
                    ASSERT_EQ(testing::runLinear(kernels(), r, src, actual, {0, 0}, d, border), Status::ok);
                    ASSERT_EQ(actual.bytes(), expected.bytes())
                        << s.width << "x" << s.height << " border " << border;
                }
            }
            ASSERT_EQ(actual.bytes(), expected.bytes()) << s.width << "x" << s.height;
        }
    }
}

// The shapes with loops of their own: doubled columns (whose windows start on either column of a pair),
// columns too few for a vector, single-column pictures, and enlargements whose edge bands fill most of the
// destination; every window position parity, with and without the stores that bypass the cache.
TEST_P(Levels, DoublingNarrowAndBandedShapes)
{
    std::mt19937 random(6000 + GetParam());
    const std::pair<Size, Size> shapes[] = {
        {{22, 264}, {44, 528}}, {{300, 7}, {600, 14}}, {{37, 5}, {74, 10}},  {{9, 3}, {18, 6}},
        {{2, 40}, {1, 300}},    {{3, 50}, {2, 400}},   {{2, 2}, {60, 40}},   {{5, 4}, {7, 9}},
        {{22, 264}, {28, 330}}, {{4, 3}, {40, 3}},     {{300, 4}, {375, 5}}, {{20, 2}, {60, 3}},
    };
    for (const auto& [s, d] : shapes) {
        Picture src(s.width, s.height, 1);
        src.fillRandom(random);
        for (Point at : {Point{0, 0}, Point{1, 1}, Point{d.width / 2 | 1, 0}}) {
            at = {std::min(at.x, d.width - 1), std::min(at.y, d.height - 1)};
            const Size window{d.width - at.x, d.height - at.y};
            for (Streaming streaming : {Streaming::never, Streaming::always}) {
                for (Interpolation interpolation : {Interpolation::nearest, Interpolation::linear}) {
                    Resizer r = testing::makeResizer(interpolation, s, d);
                    for (BorderType border : {borderReplicate, borderInMemory}) {
                        Picture expected(d.width, d.height, 1, 4);
                        Picture actual(d.width, d.height, 1, 4);
                        if (interpolation == Interpolation::nearest) {
                            testing::runNearest(DETAIL::scalarKernels, r, src, expected, at, window, at);
                            ASSERT_EQ(
                                testing::runNearest(kernels(), r, src, actual, at, window, at, streaming),
                                Status::ok);
                        } else {
                            testing::runLinear(DETAIL::scalarKernels, r, src, expected, at, window, border,
                                               at);
                            ASSERT_EQ(testing::runLinear(kernels(), r, src, actual, at, window, border, at,
                                                         streaming),
                                      Status::ok);
                        }
                        ASSERT_EQ(actual.bytes(), expected.bytes())
                            << s.width << "x" << s.height << " -> " << d.width << "x" << d.height << " at "
                            << at.x << "," << at.y << " border " << border << " stream "
                            << static_cast<int>(streaming) << " interpolation "
                            << static_cast<int>(interpolation);
                        if (interpolation == Interpolation::nearest)
                            break;  // no border
                    }
                }
            }
        }
    }
}

// Tiles must assemble exactly the picture that one call over the whole destination writes.
TEST_P(Levels, TilesAssembleTheWholePicture)
{
    std::mt19937 random(4000 + GetParam());
    for (int n = 0; n < 40; ++n) {
        auto pick = [&random](std::int32_t lo, std::int32_t hi) {
            return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
        };
        const Size s{pick(2, 40), pick(2, 30)};
        const Size d{pick(1, 90), pick(1, 60)};
        Picture src(s.width, s.height);
        src.fillRandom(random);
        for (Interpolation interpolation : {Interpolation::nearest, Interpolation::linear}) {
            Resizer r = testing::makeResizer(interpolation, s, d);
            Picture whole(d.width, d.height, 1);
            Picture tiled(d.width, d.height, 1);
            auto run = [&](Picture& dst, Point at, Size size) {
                return interpolation == Interpolation::nearest
                           ? testing::runNearest(kernels(), r, src, dst, at, size, at)
                           : testing::runLinear(kernels(), r, src, dst, at, size, borderReplicate, at);
            };
            ASSERT_EQ(run(whole, {0, 0}, d), Status::ok);
            const std::int32_t tileW = pick(1, d.width);
            const std::int32_t tileH = pick(1, d.height);
            for (std::int32_t y = 0; y < d.height; y += tileH)
                for (std::int32_t x = 0; x < d.width; x += tileW) {
                    // Tiles at the far edges ask for more than remains and are cut.
                    const Status status = run(tiled, {x, y}, {tileW, tileH});
                    ASSERT_TRUE(status == Status::ok || status == Status::windowCut);
                }
            ASSERT_EQ(tiled.bytes(), whole.bytes()) << s.width << "x" << s.height << " -> " << d.width << "x"
                                                    << d.height << " tiles " << tileW << "x" << tileH;
        }
    }
}

// Pictures large enough for the vector loops to run long, with the stores that bypass the cache. Those stores
// run only on rows whose stride keeps one alignment, so the destination rows are padded to 32 bytes.
TEST_P(Levels, LargePicturesWithStreamingStores)
{
    std::mt19937 random(5000 + GetParam());
    const std::pair<Size, Size> cases[] = {
        {{300, 200}, {600, 400}}, {{384, 216}, {128, 72}}, {{300, 200}, {375, 250}}, {{22, 264}, {33, 396}}};
    for (const auto& [s, d] : cases) {
        Picture src(s.width, s.height);
        src.fillRandom(random);
        const std::int32_t slack = (32 - 4 * (d.width + 2) % 32) % 32;
        for (Interpolation interpolation : {Interpolation::nearest, Interpolation::linear}) {
            Resizer r = testing::makeResizer(interpolation, s, d);
            Picture expected(d.width, d.height, 1, slack);
            Picture actual(d.width, d.height, 1, slack);
            ASSERT_EQ(actual.stride() % 32, 0);
            if (interpolation == Interpolation::nearest) {
                testing::runNearest(DETAIL::scalarKernels, r, src, expected, {0, 0}, d);
                ASSERT_EQ(
                    testing::runNearest(kernels(), r, src, actual, {0, 0}, d, {0, 0}, Streaming::always),
                    Status::ok);
            } else {
                testing::runLinear(DETAIL::scalarKernels, r, src, expected, {0, 0}, d, borderReplicate);
                ASSERT_EQ(testing::runLinear(kernels(), r, src, actual, {0, 0}, d, borderReplicate, {0, 0},
                                             Streaming::always),
                          Status::ok);
            }
            ASSERT_EQ(actual.bytes(), expected.bytes())
                << s.width << "x" << s.height << " -> " << d.width << "x" << d.height;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllLevels, Levels, ::testing::Range(0, DETAIL::levelCount),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
}  // namespace VT::ImageResize
