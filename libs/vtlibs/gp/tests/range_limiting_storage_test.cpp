#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/RangeLimitingStorage.h"

namespace {

using VT::GP::IStorage;
using VT::GP::MemoryStorage;
using VT::GP::RangeLimitingStorage;

std::vector<std::uint8_t> pattern(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i % 251);
    return v;
}

// A base that says when it is deleted.
class TrackedStorage : public MemoryStorage {
public:
    explicit TrackedStorage(bool& deleted) : m_deleted(deleted) { m_deleted = false; }
    ~TrackedStorage() override { m_deleted = true; }

private:
    bool& m_deleted;
};

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        base.openOnMemory(bytes.data(), 1000);
        base.seek(100, IStorage::originBegin);
        ASSERT_TRUE(window.open(100, 50, &base, false));
    }

    std::vector<std::uint8_t> bytes = pattern(1000);
    MemoryStorage base;
    RangeLimitingStorage window;
};

TEST_F(Window, ReadStopsAtTheEndOfTheWindow)
{
    EXPECT_EQ(window.getOpenMode(), IStorage::modeRead);
    std::vector<std::uint8_t> out(80, 0);
    EXPECT_EQ(window.read(out.data(), 80), 50u);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 50),
              std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 150));
    EXPECT_EQ(base.getPosition(), 150);
    EXPECT_EQ(window.getPosition(), 50);
    EXPECT_EQ(window.read(out.data(), 1), 0u);
}

// Seeks in window coordinates; each step checks where the base stands and the window's state.
TEST_F(Window, SeeksStayInsideTheWindow)
{
    struct Step {
        std::int64_t offset;
        int origin;
        std::int64_t basePosition;
        std::int64_t position;
        std::int32_t state;
    } steps[] = {
        {10, IStorage::originEnd, 140, 40, IStorage::stateOpen},
        {60, IStorage::originEnd, 140, 40, IStorage::stateError},
        {20, IStorage::originBegin, 120, 20, IStorage::stateOpen},
        {-5, IStorage::originBegin, 120, 20, IStorage::stateError},
        {-15, IStorage::originCurrent, 105, 5, IStorage::stateOpen},
        {0, IStorage::originEnd, 150, 50, IStorage::stateEndReached},
        {-60, IStorage::originCurrent, 90, -1, IStorage::stateError},  // the base left the window
        {50, IStorage::originBegin, 150, 50, IStorage::stateEndReached},
        {51, IStorage::originBegin, 151, -1, IStorage::stateError},
        {0, IStorage::originBegin, 100, 0, IStorage::stateOpen},
        // Offsets whose low 32 bits would look harmless, and sums past 2^63.
        {(std::int64_t{1} << 32) + 5, IStorage::originEnd, 100, 0, IStorage::stateError},
        {std::numeric_limits<std::int64_t>::max(), IStorage::originBegin, 100, 0, IStorage::stateError},
        {900, IStorage::originBegin, 1000, -1, IStorage::stateEndReached},  // the base's end wins
        {30, IStorage::originBegin, 130, 30, IStorage::stateOpen},
        {0, 9, 130, 30, IStorage::stateOpen},
    };
    int i = 0;
    for (const Step& st : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        window.seek(st.offset, st.origin);
        EXPECT_EQ(base.getPosition(), st.basePosition);
        EXPECT_EQ(window.getPosition(), st.position);
        EXPECT_EQ(window.getState(), st.state);
    }
}

TEST_F(Window, ReadOutsideTheWindowReadsNothing)
{
    base.seek(160, IStorage::originBegin);
    std::uint8_t out[4] = {};
    EXPECT_EQ(window.read(out, 4), 0u);
    EXPECT_EQ(base.getPosition(), 160);
}

TEST(RangeLimitingStorage, OpenEndedWindowPassesReadsThrough)
{
    auto bytes = pattern(1000);
    MemoryStorage base;
    base.openOnMemory(bytes.data(), 1000);
    base.seek(200, IStorage::originBegin);
    RangeLimitingStorage window;
    ASSERT_TRUE(window.open(200, 0, &base, false));
    std::vector<std::uint8_t> out(900, 0);
    EXPECT_EQ(window.read(out.data(), 900), 800u);
    EXPECT_EQ(base.getState(), IStorage::stateError);
    EXPECT_EQ(out[0], bytes[200]);
    EXPECT_EQ(out[799], bytes[999]);
    window.seek(-10, IStorage::originCurrent);  // refused by the base in error; the window takes its state
    EXPECT_EQ(window.getState(), IStorage::stateError);
    window.seek(0, IStorage::originEnd);
    EXPECT_EQ(base.getPosition(), 1000);
    EXPECT_EQ(window.getPosition(), 800);
}

TEST(RangeLimitingStorage, WritesAreClippedToTheWindow)
{
    MemoryStorage base;
    ASSERT_TRUE(base.create(100, 16, 0.0f));  // growable: an unclipped write would run on past 100
    const std::vector<std::uint8_t> zeros(100, 0);
    ASSERT_EQ(base.write(zeros.data(), 100), 100u);

    base.seek(60, IStorage::originBegin);
    RangeLimitingStorage window;
    ASSERT_TRUE(window.open(50, 20, &base, false));
    const std::vector<std::uint8_t> ones(30, 1);
    EXPECT_EQ(window.write(ones.data(), 30), 10u);
    EXPECT_EQ(window.getPosition(), 20);
    EXPECT_EQ(window.write(ones.data(), 30), 0u);
    for (std::size_t i = 0; i < 100; ++i)
        EXPECT_EQ(base.getData()[i], (i >= 60 && i < 70) ? 1 : 0) << i;

    // A window at the base's very end: the base does not grow for it.
    base.seek(95, IStorage::originBegin);
    RangeLimitingStorage tail;
    ASSERT_TRUE(tail.open(90, 10, &base, false));
    EXPECT_EQ(tail.write(ones.data(), 20), 5u);
    EXPECT_EQ(base.getSize(), 100u);

    base.seek(80, IStorage::originBegin);
    EXPECT_EQ(tail.write(ones.data(), 5), 0u);
    EXPECT_EQ(base.getData()[80], 0);
}

TEST(RangeLimitingStorage, OwnedBaseIsDeletedOnFailedOpenAndOnClose)
{
    std::vector<std::uint8_t> bytes(100, 0);
    bool deleted = false;
    {
        auto* base = new TrackedStorage(deleted);
        base->openOnMemory(bytes.data(), 100);
        base->seek(10, IStorage::originBegin);
        RangeLimitingStorage window;
        EXPECT_FALSE(window.open(20, 5, base, true));  // the base stands before the window
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(window.isOpen());
        EXPECT_EQ(window.getBase(), nullptr);
        EXPECT_EQ(window.getOpenMode(), IStorage::modeNone);
    }
    {
        auto* base = new TrackedStorage(deleted);
        base->openOnMemory(bytes.data(), 100);
        base->seek(40, IStorage::originBegin);
        RangeLimitingStorage window;
        EXPECT_FALSE(window.open(20, 5, base, true));  // after it
        EXPECT_TRUE(deleted);
    }
    {
        auto* base = new TrackedStorage(deleted);
        base->openOnMemory(bytes.data(), 100);
        RangeLimitingStorage window;
        ASSERT_TRUE(window.open(0, 5, base, true));
        EXPECT_FALSE(deleted);
        window.close();
        EXPECT_TRUE(deleted);
    }
    {
        TrackedStorage base(deleted);
        base.openOnMemory(bytes.data(), 100);
        {
            RangeLimitingStorage window;
            ASSERT_TRUE(window.open(0, 0, &base, false));
        }
        EXPECT_FALSE(deleted);
        EXPECT_EQ(base.getState(), IStorage::stateOpen);
    }
}

// Re-windowing the base a window already owns keeps that base; a new base frees the old one.
TEST(RangeLimitingStorage, ReopeningOverTheOwnedBaseKeepsIt)
{
    const auto bytes = pattern(100);
    bool firstDeleted = false;
    auto* first = new TrackedStorage(firstDeleted);
    first->openOnMemory(bytes.data(), 100);
    RangeLimitingStorage window;
    ASSERT_TRUE(window.open(0, 10, first, true));
    first->seek(40, IStorage::originBegin);
    ASSERT_TRUE(window.open(40, 10, first, true));
    EXPECT_FALSE(firstDeleted);
    std::uint8_t out[20] = {};
    EXPECT_EQ(window.read(out, 20), 10u);
    EXPECT_EQ(out[0], bytes[40]);

    bool secondDeleted = false;
    auto* second = new TrackedStorage(secondDeleted);
    second->openOnMemory(bytes.data(), 100);
    ASSERT_TRUE(window.open(0, 0, second, true));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    window.close();
    EXPECT_TRUE(secondDeleted);
}

TEST(RangeLimitingStorage, ClosedWindowRefusesEverything)
{
    RangeLimitingStorage window;
    std::uint8_t b = 0;
    EXPECT_FALSE(window.open(0, 0, nullptr, false));
    EXPECT_EQ(window.read(&b, 1), 0u);
    EXPECT_EQ(window.write(&b, 1), 0u);
    EXPECT_EQ(window.getPosition(), -1);
    window.seek(0, IStorage::originBegin);
    EXPECT_EQ(window.getState(), IStorage::stateClosed);

    MemoryStorage closedBase;
    EXPECT_FALSE(window.open(0, 0, &closedBase, false));  // a closed base has no position
}

}  // namespace
