// Sizes of records and work buffers, and the record headers the initialisers write.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "support/Pictures.h"
#include "vt/imageresize/ImageResize.h"

namespace VT::ImageResize {
namespace {

using testing::Memory;

struct SpecSizeCase {
    const char* what;
    Size src;
    Size dst;
    Interpolation interpolation;
    std::int32_t antialiasing;
    Status status;
    std::int32_t specSize;  // expected when the status leaves sizes
    std::int32_t initSize;
};

class SpecSize : public ::testing::TestWithParam<SpecSizeCase> {};

TEST_P(SpecSize, ReportsSizesAndStatus)
{
    const SpecSizeCase& c = GetParam();
    std::int32_t spec = -1;
    std::int32_t init = -1;
    EXPECT_EQ(getSpecSize(c.src, c.dst, c.interpolation, c.antialiasing, &spec, &init), c.status);
    EXPECT_EQ(spec, c.specSize);
    EXPECT_EQ(init, c.initSize);
}

constexpr Size hundredByFifty{100, 50};
constexpr Size enlarged{150, 75};
// Q = 4 * (a32(150) + a32(75)) = 4 * (160 + 96) = 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecSize,
    ::testing::Values(
        SpecSizeCase{"nearest", hundredByFifty, enlarged, Interpolation::nearest, 0, Status::ok, 1284, 64},
        SpecSizeCase{"bilinear", hundredByFifty, enlarged, Interpolation::linear, 0, Status::ok, 2308, 64},
        // cubic: Q + 260 + 4 * ((727 & ~31) + (427 & ~31)) = 1284 + 4 * (704 + 416)
        SpecSizeCase{"cubic", hundredByFifty, enlarged, Interpolation::cubic, 0, Status::ok, 5764, 1088},
        // Lanczos: 1284 + 4 * ((1091 & ~31) + (641 & ~31)) = 1284 + 4 * (1088 + 640)
        SpecSizeCase{"lanczos", hundredByFifty, enlarged, Interpolation::lanczos, 0, Status::ok, 8196, 1088},
        // 100 -> 30: g 10, 10 / 3 rest 1 -> 3 * (3 + 1) = 12; 50 -> 20: g 10, 5 / 2 rest 1 -> 2 * (2 + 1) =
        // 6; Y = 12 + 6 + 32 + 32 = 82
        SpecSizeCase{
            "super-sampling", hundredByFifty, {30, 20}, Interpolation::superSampling, 0, Status::ok, 588, 64},
        // 70 -> 20: g 10, 7 / 2 rest 1 -> 2 * (3 + 1) = 8; 50 -> 15: g 5, 10 / 3 rest 1 -> 3 * (3 + 1) = 12;
        // Y = 8 + 12 + 32 + 32 = 84
        SpecSizeCase{"super-sampling rest one",
                     {70, 50},
                     {20, 15},
                     Interpolation::superSampling,
                     0,
                     Status::ok,
                     596,
                     64},
        // 100 -> 30: 12 as above; 50 -> 35: g 5, 10 / 7 rest 3 -> 7 * (1 + 2) = 21; Y = 12 + 21 + 32 + 32 =
        // 97
        SpecSizeCase{"super-sampling rest more",
                     hundredByFifty,
                     {30, 35},
                     Interpolation::superSampling,
                     0,
                     Status::ok,
                     648,
                     64},
        SpecSizeCase{"nearest antialiased", hundredByFifty, enlarged, Interpolation::nearest, 1,
                     Status::antialiasingIgnored, 1284, 64},
        SpecSizeCase{"zero width leaves outputs",
                     hundredByFifty,
                     {0, 75},
                     Interpolation::nearest,
                     0,
                     Status::nothingToDo,
                     -1,
                     -1},
        SpecSizeCase{"zero before negative",
                     {-4, 50},
                     {0, 75},
                     Interpolation::nearest,
                     0,
                     Status::nothingToDo,
                     -1,
                     -1},
        SpecSizeCase{"negative", {-4, 50}, enlarged, Interpolation::nearest, 0, Status::sizeError, -1, -1},
        SpecSizeCase{"unknown code", hundredByFifty, enlarged, Interpolation{3}, 0, Status::badInterpolation,
                     -1, -1},
        SpecSizeCase{"code 0", hundredByFifty, enlarged, Interpolation::none, 0, Status::unsupportedMode, -1,
                     -1},
        SpecSizeCase{"bilinear from one column",
                     {1, 50},
                     enlarged,
                     Interpolation::linear,
                     0,
                     Status::sizeError,
                     -1,
                     -1},
        SpecSizeCase{
            "cubic from 3 rows", {100, 3}, enlarged, Interpolation::cubic, 0, Status::sizeError, -1, -1},
        SpecSizeCase{"super-sampling enlarging",
                     hundredByFifty,
                     {101, 20},
                     Interpolation::superSampling,
                     0,
                     Status::sizeError,
                     -1,
                     -1},
        // 4 * (a32(2^29 - 1) + 32) + 260 = 2^31 + 388: only 64-bit arithmetic sees that it does not fit.
        SpecSizeCase{"overflow",
                     hundredByFifty,
                     {(1 << 29) - 1, 1},
                     Interpolation::nearest,
                     0,
                     Status::sizeOverflow,
                     -1,
                     -1},
        SpecSizeCase{"largest width overflows",
                     hundredByFifty,
                     {std::numeric_limits<std::int32_t>::max(), 1},
                     Interpolation::nearest,
                     0,
                     Status::sizeOverflow,
                     -1,
                     -1},
        SpecSizeCase{"bilinear doubles the tables past the limit",
                     hundredByFifty,
                     {(1 << 28) - 64, 1},
                     Interpolation::linear,
                     0,
                     Status::sizeOverflow,
                     -1,
                     -1}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(SpecSizeNull, EitherOutputNullIsRefused)
{
    std::int32_t value = 0;
    EXPECT_EQ(getSpecSize({2, 2}, {4, 4}, Interpolation::nearest, 0, nullptr, &value), Status::nullPointer);
    EXPECT_EQ(getSpecSize({2, 2}, {4, 4}, Interpolation::nearest, 0, &value, nullptr), Status::nullPointer);
}

TEST(SpecSizeAntialiasing, WidenedFiltersNeedMoreRoom)
{
    for (Interpolation interpolation :
         {Interpolation::linear, Interpolation::cubic, Interpolation::lanczos}) {
        std::int32_t plain = 0;
        std::int32_t widened = 0;
        std::int32_t init = 0;
        ASSERT_EQ(getSpecSize({400, 300}, {100, 75}, interpolation, 0, &plain, &init), Status::ok);
        ASSERT_EQ(getSpecSize({400, 300}, {100, 75}, interpolation, 1, &widened, &init), Status::ok);
        EXPECT_GT(widened, plain) << static_cast<int>(interpolation);
    }
}

TEST(BufferSize, FollowsTheRecordKind)
{
    Memory nearest(1284, 5);
    ASSERT_EQ(initNearest({100, 50}, {150, 75}, nearest.data()), Status::ok);
    std::int32_t size = 0;
    // a32(300) + a32(600) + 64
    EXPECT_EQ(getBufferSize(nearest.data(), {150, 75}, 4, &size), Status::ok);
    EXPECT_EQ(size, 992);

    Memory linear(2308, 17);
    ASSERT_EQ(initLinear({100, 50}, {150, 75}, linear.data()), Status::ok);
    EXPECT_EQ(getBufferSize(linear.data(), {150, 75}, 4, &size), Status::ok);
    EXPECT_EQ(size, 992 + 2 * 2400);
    // One channel: 2 * a32(600)
    EXPECT_EQ(getBufferSize(linear.data(), {150, 75}, 1, &size), Status::ok);
    EXPECT_EQ(size, 992 + 2 * 608);
}

TEST(BufferSize, LargerRequestIsCutToTheRecord)
{
    Memory nearest(1284, 0);
    ASSERT_EQ(initNearest({100, 50}, {150, 75}, nearest.data()), Status::ok);
    std::int32_t size = 0;
    EXPECT_EQ(getBufferSize(nearest.data(), {500, 75}, 4, &size), Status::windowCut);
    EXPECT_EQ(size, 992);
    EXPECT_EQ(getBufferSize(nearest.data(), {10, 10}, 4, &size), Status::ok);
    EXPECT_EQ(size, 64 + 64 + 64);  // a32(40) twice, and the alignment slack
}

TEST(BufferSize, ChecksInOrder)
{
    Memory record(1284, 0);
    ASSERT_EQ(initNearest({100, 50}, {150, 75}, record.data()), Status::ok);
    Memory blank(1284, 0);
    std::int32_t size = 7;
    EXPECT_EQ(getBufferSize(nullptr, {150, 75}, 4, &size), Status::nullPointer);
    EXPECT_EQ(getBufferSize(record.data(), {150, 75}, 4, nullptr), Status::nullPointer);
    EXPECT_EQ(getBufferSize(blank.data(), {0, 75}, 4, &size), Status::nothingToDo);
    EXPECT_EQ(getBufferSize(blank.data(), {150, 75}, 4, &size), Status::badContext);
    EXPECT_EQ(getBufferSize(record.data(), {-1, 75}, 2, &size), Status::badChannels);
    EXPECT_EQ(getBufferSize(record.data(), {-1, 75}, 4, &size), Status::sizeError);
    EXPECT_EQ(size, 7);
}

TEST(Record, NearestInitialiserLeavesTheFastPathWord)
{
    Memory memory(1284, 0);
    std::memset(memory.data(), 0xAB, 1284);
    ASSERT_EQ(initNearest({100, 50}, {150, 75}, memory.data()), Status::ok);
    EXPECT_EQ(static_cast<std::uint32_t>(resizeSpecIn(memory.data())->fastPath), 0xABABABABu);
    // Over a bilinear record, the word keeps the bilinear initialiser's 1.
    Memory reused(4096, 0);
    ASSERT_EQ(initLinear({100, 50}, {150, 75}, reused.data()), Status::ok);
    ASSERT_EQ(initNearest({100, 50}, {150, 75}, reused.data()), Status::ok);
    EXPECT_EQ(resizeSpecIn(reused.data())->fastPath, 1);
}

TEST(Record, NearestHeader)
{
    Memory memory(1284, 9);
    ASSERT_EQ(initNearest({100, 50}, {150, 75}, memory.data()), Status::ok);
    const ResizeSpec* record = resizeSpecIn(memory.data());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record) % 64, 0u);
    EXPECT_GE(reinterpret_cast<const std::uint8_t*>(record), memory.data());
    EXPECT_EQ(record->magic, 0x4B617389);
    EXPECT_EQ(record->kindCode, 13);
    EXPECT_EQ(record->kind, 1);
    EXPECT_EQ(record->reach, 0);
    EXPECT_EQ(record->rowBufferPairs, 0);
    EXPECT_EQ(record->antialiasing, 0);
    for (std::int32_t side : record->sides)
        EXPECT_EQ(side, 0);
    EXPECT_EQ(record->vertical.srcSize, 50);
    EXPECT_EQ(record->vertical.dstSize, 75);
    EXPECT_EQ(record->vertical.srcReduced, 2);
    EXPECT_EQ(record->vertical.dstReduced, 3);
    EXPECT_EQ(record->horizontal.srcReduced, 2);
    EXPECT_EQ(record->horizontal.dstReduced, 3);
    EXPECT_EQ(record->vertical.weights, nullptr);
    EXPECT_EQ(record->vertical.leading, 0);
    EXPECT_EQ(record->horizontal.trailing, 0);
    // The tables lie inside the memory whose size getSpecSize reported.
    const auto* end = reinterpret_cast<const std::uint8_t*>(record->horizontal.indexes + 150);
    EXPECT_LE(end, memory.data() + memory.size());
}

TEST(Record, BilinearHeaderAndTablesFitAtAnyAlignment)
{
    for (std::int32_t misalignment = 0; misalignment < 64; misalignment += 7) {
        Memory memory(2 * 4 * (32 + 32) + 260, misalignment);
        ASSERT_EQ(initLinear({7, 5}, {31, 29}, memory.data()), Status::ok);
        const ResizeSpec* record = resizeSpecIn(memory.data());
        EXPECT_EQ(record->kindCode, 7);
        EXPECT_EQ(record->kind, 2);
        EXPECT_EQ(record->reach, 1);
        EXPECT_EQ(record->rowBufferPairs, 1);
        EXPECT_EQ(record->fastPath, 1);
        for (std::int32_t side : record->sides)
            EXPECT_EQ(side, 1);
        const auto* end = reinterpret_cast<const std::uint8_t*>(record->horizontal.weights + 2 * 31);
        EXPECT_LE(end, memory.data() + memory.size());
    }
}

TEST(Record, InitialisersCheckArguments)
{
    Memory memory(4096, 0);
    EXPECT_EQ(initNearest({2, 2}, {4, 4}, nullptr), Status::nullPointer);
    EXPECT_EQ(initNearest({2, 0}, {4, 4}, memory.data()), Status::nothingToDo);
    EXPECT_EQ(initNearest({2, 2}, {-4, 4}, memory.data()), Status::sizeError);
    EXPECT_EQ(initLinear({2, 2}, {4, 4}, nullptr), Status::nullPointer);
    EXPECT_EQ(initLinear({2, 2}, {4, 0}, memory.data()), Status::nothingToDo);
    EXPECT_EQ(initLinear({1, 5}, {4, 4}, memory.data()), Status::sizeError);
    EXPECT_EQ(initLinear({5, 1}, {4, 4}, memory.data()), Status::sizeError);
    // Sizes whose record could not be sized, and sources too wide for 32-bit byte offsets.
    EXPECT_EQ(initNearest({2, 2}, {(1 << 29) - 1, 1}, memory.data()), Status::sizeOverflow);
    EXPECT_EQ(initNearest({1 << 29, 2}, {4, 4}, memory.data()), Status::sizeOverflow);
    EXPECT_EQ(resizeSpecIn(memory.data())->magic, 0) << "a refused initialisation writes nothing";
}

}  // namespace
}  // namespace VT::ImageResize
