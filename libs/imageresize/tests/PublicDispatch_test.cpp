// The public entries run the level the dispatcher chose: the best this processor has, capped by
// VT_IMAGERESIZE_MAX_LEVEL (ctest runs this program once per cap), with the portable kernels' pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "common/Dispatch.h"
#include "support/Pictures.h"

namespace VT::ImageResize {
namespace {

using testing::Picture;
using testing::Resizer;

TEST(PublicDispatch, LevelIsTheBestRunnableUnderTheCap)
{
    int best = 0;
    for (int level = 0; level < DETAIL::levelCount; ++level)
        if (testing::levelRunnable(level))
            best = level;
    const int cap = DETAIL::parseLevelCap(std::getenv(DETAIL::levelCapVariable));
    const int expected = cap < 0 ? best : std::min(best, cap);
    // The first operation chooses the level.
    std::int32_t size = 0;
    std::int32_t init = 0;
    ASSERT_EQ(getSpecSize({2, 2}, {3, 3}, Interpolation::nearest, 0, &size, &init), Status::ok);
    EXPECT_EQ(DETAIL::processState().level.load(), expected);
    EXPECT_STREQ(DETAIL::activeKernels().name, DETAIL::kernelsForLevel(expected).name);
    const Status status = initDispatch();
    EXPECT_TRUE(status == Status::ok || status == Status::notGenuineIntel) << static_cast<int>(status);
}

TEST(PublicDispatch, EntriesMatchThePortableKernels)
{
    std::mt19937 random(99);
    const std::pair<Size, Size> cases[] = {
        {{37, 21}, {111, 63}}, {{200, 120}, {67, 40}}, {{64, 48}, {80, 60}}};
    for (const auto& [s, d] : cases) {
        Picture src(s.width, s.height);
        src.fillRandom(random);
        Resizer nearest = testing::makeResizer(Interpolation::nearest, s, d, 3);
        Resizer linear = testing::makeResizer(Interpolation::linear, s, d, 40);
        Picture expected(d.width, d.height, 1);
        Picture actual(d.width, d.height, 1);

        testing::runNearest(DETAIL::scalarKernels, nearest, src, expected, {0, 0}, d);
        ASSERT_EQ(resizeNearest8u4(src.at(0, 0), src.stride(), actual.at(0, 0), actual.stride(), {0, 0}, d,
                                   nearest.spec.data(), nearest.buffer.data()),
                  Status::ok);
        EXPECT_EQ(actual.bytes(), expected.bytes());

        testing::runLinear(DETAIL::scalarKernels, linear, src, expected, {0, 0}, d, borderReplicate);
        ASSERT_EQ(resizeLinear8u4(src.at(0, 0), src.stride(), actual.at(0, 0), actual.stride(), {0, 0}, d,
                                  borderReplicate, nullptr, linear.spec.data(), linear.buffer.data()),
                  Status::ok);
        EXPECT_EQ(actual.bytes(), expected.bytes());
    }
}

}  // namespace
}  // namespace VT::ImageResize
