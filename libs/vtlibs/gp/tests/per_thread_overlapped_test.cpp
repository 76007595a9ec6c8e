#include "vt/gp/PerThreadOverlapped.h"

#include "os/core/Clock.h"
#include "os/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
using VT::GP::PerThreadOverlapped;

struct SlotCase {
    std::uint32_t flags;
    bool eventA;
    bool eventB;
};

class PerThreadOverlappedFlags : public ::testing::TestWithParam<SlotCase> {};

TEST_P(PerThreadOverlappedFlags, SlotsAreZeroedAndGetTheirOwnManualResetEvents)
{
    const SlotCase c = GetParam();
    PerThreadOverlapped table(c.flags);
    PerThreadOverlapped::Entry* entry = table.get(os::currentThreadId());
    ASSERT_NE(entry, nullptr);
    for (auto [slot, wanted] : {std::pair{&entry->slotA, c.eventA}, std::pair{&entry->slotB, c.eventB}}) {
        EXPECT_EQ(slot->overlapped.internal, 0u);
        EXPECT_EQ(slot->overlapped.internalHigh, 0u);
        EXPECT_EQ(slot->overlapped.offset, 0u);
        EXPECT_EQ(slot->overlapped.offsetHigh, 0u);
        EXPECT_EQ(slot->event != nullptr, wanted);
        EXPECT_EQ(slot->overlapped.event, slot->event.get());
        if (wanted) {
            EXPECT_TRUE(slot->event->isManualReset());
            EXPECT_FALSE(slot->event->isSet());
        }
    }
    if (c.eventA && c.eventB) {
        EXPECT_NE(entry->slotA.event.get(), entry->slotB.event.get());
    }
}

INSTANTIATE_TEST_SUITE_P(AllFlagSets, PerThreadOverlappedFlags,
                         ::testing::Values(SlotCase{0, false, false}, SlotCase{1, true, false},
                                           SlotCase{2, false, true}, SlotCase{3, true, true}));

TEST(PerThreadOverlapped, OneEntryPerThreadThatStaysPut)
{
    PerThreadOverlapped table(PerThreadOverlapped::eventForSlotB);
    PerThreadOverlapped::Entry* mine = table.get(os::currentThreadId());
    EXPECT_EQ(table.get(os::currentThreadId()), mine);

    PerThreadOverlapped::Entry* theirs = nullptr;
    std::uint32_t theirId = 0;
    os::startThread([&] {
        theirId = os::currentThreadId();
        theirs = table.get(theirId);
    }).join();
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, mine);
    EXPECT_NE(theirs->slotB.event.get(), mine->slotB.event.get());

    // Many later entries move neither; the ended thread keeps its entry.
    for (std::uint32_t id = 1; id <= 500; ++id) {
        table.get(id + 0x40000000u);
    }
    EXPECT_EQ(table.get(os::currentThreadId()), mine);
    EXPECT_EQ(table.get(theirId), theirs);

    // A slot's record is the caller's to use; its changes stay in its entry.
    mine->slotB.overlapped.internalHigh = 42;
    mine->slotB.event->set();
    EXPECT_EQ(table.get(os::currentThreadId())->slotB.overlapped.internalHigh, 42u);
    EXPECT_FALSE(theirs->slotB.event->isSet());
}

TEST(PerThreadOverlapped, ReadersAndWritersRaceWithoutLosingEntries)
{
    PerThreadOverlapped table(PerThreadOverlapped::eventForSlotA | PerThreadOverlapped::eventForSlotB);
    constexpr int threads = 8;
    constexpr std::uint32_t idsPerThread = 300;
    std::atomic<bool> go{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    std::vector<std::vector<PerThreadOverlapped::Entry*>> seen(threads);
    for (int t = 0; t < threads; ++t) {
        workers.push_back(os::startThread([&, t] {
            while (!go) {
                std::this_thread::yield();
            }
            // Each thread adds ids of its own and keeps reading the ids it already has, so look-ups
            // run while other threads insert.
            auto& mine = seen[static_cast<std::size_t>(t)];
            for (std::uint32_t i = 0; i < idsPerThread; ++i) {
                const std::uint32_t id = static_cast<std::uint32_t>(t) * 100000u + i;
                mine.push_back(table.get(id));
                mine.back()->slotA.overlapped.offset = id;
                for (std::uint32_t k = 0; k <= i; k += 7) {
                    PerThreadOverlapped::Entry* again =
                        table.get(static_cast<std::uint32_t>(t) * 100000u + k);
                    if (again != mine[k] ||
                        again->slotA.overlapped.offset != static_cast<std::uint32_t>(t) * 100000u + k) {
                        ++mismatches;
                    }
                }
            }
        }));
    }
    go = true;
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    for (int t = 0; t < threads; ++t) {
        for (std::uint32_t i = 0; i < idsPerThread; ++i) {
            PerThreadOverlapped::Entry* entry = table.get(static_cast<std::uint32_t>(t) * 100000u + i);
            ASSERT_EQ(entry, seen[static_cast<std::size_t>(t)][i]);
            ASSERT_NE(entry->slotA.event, nullptr);
            ASSERT_NE(entry->slotB.event, nullptr);
        }
    }
}

TEST(PerThreadOverlapped, ManyThreadsAskingForTheSameNewIdGetOneEntry)
{
    PerThreadOverlapped table(PerThreadOverlapped::eventForSlotB);
    constexpr int threads = 8;
    for (std::uint32_t round = 0; round < 50; ++round) {
        std::atomic<int> ready{0};
        std::vector<PerThreadOverlapped::Entry*> got(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.push_back(os::startThread([&, t] {
                ++ready;
                while (ready < threads) {
                    std::this_thread::yield();
                }
                got[static_cast<std::size_t>(t)] = table.get(round + 7);
            }));
        }
        for (auto& w : workers) {
            w.join();
        }
        for (auto* e : got) {
            ASSERT_EQ(e, got[0]) << "round " << round;
        }
    }
}

}  // namespace
