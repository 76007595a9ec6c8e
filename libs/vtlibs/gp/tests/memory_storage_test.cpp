#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "vt/gp/MemoryStorage.h"

namespace {

using VT::GP::IStorage;
using VT::GP::MemoryStorage;

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(MemoryStorage, NewStorageIsClosedAndRefusesEverything)
{
    MemoryStorage s;
    std::uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.getOpenMode(), IStorage::modeNone);
    EXPECT_EQ(s.read(b, 4), 0u);
    EXPECT_EQ(s.write(b, 4), 0u);
    EXPECT_EQ(s.getPosition(), -1);
    EXPECT_EQ(s.tell(), -1);
    s.seek(0, IStorage::originBegin);
    EXPECT_EQ(s.getState(), IStorage::stateClosed);
}

// One storage of ten bytes driven through reads and seeks; each step checks count, position and state.
TEST(MemoryStorage, ReadsAndSeeksMoveThroughTheStates)
{
    const auto bytes = counting(10, 100);
    MemoryStorage s;
    s.openOnMemory(bytes.data(), 10);
    EXPECT_EQ(s.getOpenMode(), IStorage::modeRead);

    enum Op { Read, Seek };
    struct Step {
        Op op;
        std::int64_t arg;
        int origin;
        std::uint32_t count;
        std::int64_t position;
        std::int32_t state;
    } steps[] = {
        {Read, 4, 0, 4, 4, IStorage::stateOpen},
        {Read, 6, 0, 6, 10, IStorage::stateEndReached},
        {Read, 1, 0, 0, 10, IStorage::stateError},
        {Seek, 2, IStorage::originCurrent, 0, 10, IStorage::stateError},  // relative seek refused in error
        {Seek, 0, IStorage::originBegin, 0, 0, IStorage::stateOpen},
        {Seek, 10, IStorage::originBegin, 0, 10, IStorage::stateEndReached},
        {Seek, 11, IStorage::originBegin, 0, 10, IStorage::stateError},
        {Seek, -1, IStorage::originEnd, 0, 9, IStorage::stateOpen},
        {Read, 5, 0, 1, 10, IStorage::stateError},
        {Seek, -3, IStorage::originBegin, 0, 10, IStorage::stateError},
        {Seek, 1, IStorage::originEnd, 0, 10, IStorage::stateError},
        {Seek, 3, IStorage::originBegin, 0, 3, IStorage::stateOpen},
        {Seek, -2, IStorage::originCurrent, 0, 1, IStorage::stateOpen},
        {Seek, 0, 7, 0, 1, IStorage::stateOpen},  // an unknown origin stays where it is
        {Read, 0, 0, 0, 1, IStorage::stateOpen},
    };
    int i = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        std::uint8_t out[16] = {};
        if (st.op == Read) {
            const std::int64_t before = s.getPosition();
            EXPECT_EQ(s.read(out, static_cast<std::uint32_t>(st.arg)), st.count);
            for (std::uint32_t k = 0; k < st.count; ++k)
                EXPECT_EQ(out[k], bytes[before + k]);
        } else {
            s.seek(st.arg, st.origin);
        }
        EXPECT_EQ(s.getPosition(), st.position);
        EXPECT_EQ(s.getState(), st.state);
    }
}

TEST(MemoryStorage, ReadOnlyViewRefusesWrites)
{
    const auto bytes = counting(8);
    MemoryStorage s;
    s.openOnMemory(bytes.data(), 8);
    const std::uint8_t in[2] = {0xEE, 0xEE};
    EXPECT_EQ(s.write(in, 2), 0u);
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    EXPECT_EQ(s.getPosition(), 0);
    EXPECT_EQ(bytes, counting(8));
}

TEST(MemoryStorage, EmptyViewOpensAndAReadOfOneByteSetsError)
{
    MemoryStorage s;
    s.openOnMemory(static_cast<const void*>(""), 0);
    EXPECT_EQ(s.getState(), IStorage::stateOpen);
    std::uint8_t b = 0;
    EXPECT_EQ(s.read(&b, 1), 0u);
    EXPECT_EQ(s.getState(), IStorage::stateError);
}

// Sizes near 2^32 must not wrap the bounds checks: every case below overran its buffer when the
// check was written as position + count > size. The buffers live on the heap at their exact size,
// so the address sanitizer catches any byte touched past them.
TEST(MemoryStorage, HostileCountsAreCutToWhatTheBufferHolds)
{
    constexpr std::uint32_t huge[] = {std::numeric_limits<std::uint32_t>::max(), 0xFFFFFFF7u, 0xFFFFFFF6u};
    for (std::uint32_t count : huge) {
        SCOPED_TRACE(count);
        auto bytes = counting(16);
        std::vector<std::uint8_t> sink(16, 0);

        MemoryStorage view;
        view.openOnMemory(bytes.data(), 16, IStorage::modeReadWrite);
        view.seek(10, IStorage::originBegin);
        EXPECT_EQ(view.read(sink.data(), count), 6u);
        EXPECT_EQ(view.getState(), IStorage::stateError);
        EXPECT_EQ(view.getPosition(), 16);
        EXPECT_EQ(std::vector<std::uint8_t>(sink.begin(), sink.begin() + 6), counting(6, 10));

        view.seek(10, IStorage::originBegin);
        const std::vector<std::uint8_t> source(16, 0xAB);
        EXPECT_EQ(view.write(source.data(), count), 6u);
        EXPECT_EQ(view.getState(), IStorage::stateError);

        // An owned, growable buffer: the room a write asks for cannot be had beyond 2^32 - 1 bytes.
        MemoryStorage owned;
        ASSERT_TRUE(owned.create(16, 0, 2.0f));
        owned.seek(10, IStorage::originBegin);
        EXPECT_EQ(owned.write(source.data(), count), 6u);
        EXPECT_EQ(owned.getState(), IStorage::stateError);
        EXPECT_EQ(owned.getSize(), 16u);
    }
}

TEST(MemoryStorage, GrowthStepRoundingPastTheLimitIsRefused)
{
    MemoryStorage s;
    ASSERT_TRUE(s.create(16, 0x80000000u, 0.0f));
    s.seek(0, IStorage::originEnd);
    const std::vector<std::uint8_t> source(16, 1);
    // need = 0x80000010, which rounds to 2^32: it does not fit in 32 bits.
    EXPECT_EQ(s.write(source.data(), 0x80000000u), 0u);
    EXPECT_EQ(s.getState(), IStorage::stateError);
    EXPECT_EQ(s.getSize(), 16u);
}

TEST(MemoryStorage, HostileSeekOffsetsSetErrorAndKeepThePosition)
{
    const auto bytes = counting(16);
    const std::int64_t offsets[][2] = {
        {std::numeric_limits<std::int64_t>::max(), IStorage::originCurrent},
        {std::numeric_limits<std::int64_t>::max(), IStorage::originEnd},
        {std::numeric_limits<std::int64_t>::min(), IStorage::originCurrent},
        {std::numeric_limits<std::int64_t>::min(), IStorage::originEnd},
        {std::int64_t{1} << 32, IStorage::originBegin},
    };
    for (const auto& o : offsets) {
        MemoryStorage s;
        s.openOnMemory(bytes.data(), 16);
        s.seek(5, IStorage::originBegin);
        s.seek(o[0], static_cast<int>(o[1]));
        EXPECT_EQ(s.getState(), IStorage::stateError) << o[0] << " from " << o[1];
        EXPECT_EQ(s.getPosition(), 5);
    }
}

struct Growth {
    std::uint32_t size;
    std::uint32_t step;
    float factor;
    std::uint32_t position;
    std::uint32_t count;
    std::uint32_t written;
    std::uint32_t newSize;
    std::int32_t state;
};

TEST(MemoryStorage, WritesPastTheEndGrowByStepOrFactor)
{
    const float nan = std::nanf("");
    const Growth cases[] = {
        {4, 8, 0.0f, 0, 10, 10, 16, IStorage::stateOpen},
        {4, 5, 0.0f, 2, 8, 8, 10, IStorage::stateEndReached},  // exactly a multiple: no slack
        {100, 0, 1.0f, 0, 1000, 1000, 1600, IStorage::stateOpen},
        {3, 0, 0.5f, 3, 7, 7, 13, IStorage::stateOpen},
        // From tiny sizes, or by tiny factors, the size becomes what the write needs.
        {0, 0, 2.0f, 0, 10, 10, 10, IStorage::stateEndReached},
        {1, 0, 0.5f, 1, 9, 9, 10, IStorage::stateEndReached},
        {1000, 0, 1e-6f, 1000, 1000, 1000, 2000, IStorage::stateEndReached},
        {64, 0, 0.02f, 0, 100000, 100000, 100000, IStorage::stateEndReached},
        // No usable factor: the write is cut to what fits.
        {4, 0, 0.0f, 1, 10, 3, 4, IStorage::stateError},
        {4, 0, -1.0f, 1, 10, 3, 4, IStorage::stateError},
        {4, 0, nan, 1, 10, 3, 4, IStorage::stateError},
    };
    for (const Growth& g : cases) {
        SCOPED_TRACE(std::to_string(g.size) + " step " + std::to_string(g.step) + " factor " +
                     std::to_string(g.factor) + " count " + std::to_string(g.count));
        MemoryStorage s;
        ASSERT_TRUE(s.create(g.size, g.step, g.factor));
        const auto head = counting(g.position, 1);
        ASSERT_EQ(s.write(head.data(), g.position), g.position);
        const auto tail = counting(g.count, 77);
        EXPECT_EQ(s.write(tail.data(), g.count), g.written);
        EXPECT_EQ(s.getSize(), g.newSize);
        EXPECT_EQ(s.getState(), g.state);
        EXPECT_EQ(s.getPosition(), g.position + g.written);
        // The bytes before the position survive the new buffer; the written ones follow them.
        const std::uint8_t* data = s.getData();
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + g.position), head);
        EXPECT_EQ(std::vector<std::uint8_t>(data + g.position, data + g.position + g.written),
                  std::vector<std::uint8_t>(tail.begin(), tail.begin() + g.written));
    }
}

TEST(MemoryStorage, ViewsAndFixedBuffersDoNotGrow)
{
    std::vector<std::uint8_t> bytes(8, 0);
    const auto source = counting(12, 1);

    MemoryStorage view;
    view.openOnMemory(bytes.data(), 8, IStorage::modeWrite);
    view.seek(3, IStorage::originBegin);
    EXPECT_EQ(view.write(source.data(), 12), 5u);
    EXPECT_EQ(view.getState(), IStorage::stateError);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 1, 2, 3, 4, 5}));

    MemoryStorage fixed;
    ASSERT_TRUE(fixed.create(8, 16, 0.0f));
    fixed.setFixedSize(true);
    EXPECT_EQ(fixed.write(source.data(), 12), 8u);
    EXPECT_EQ(fixed.getSize(), 8u);
    EXPECT_EQ(fixed.getState(), IStorage::stateError);
}

TEST(MemoryStorage, CloseForgetsTheBufferAndTheMode)
{
    MemoryStorage s;
    ASSERT_TRUE(s.create(32, 0, 1.0f));
    s.seek(4, IStorage::originBegin);
    s.close();
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.getOpenMode(), IStorage::modeNone);
    EXPECT_EQ(s.getSize(), 0u);
    EXPECT_EQ(s.getData(), nullptr);
    EXPECT_EQ(s.getPosition(), -1);
}

}  // namespace
