#include "vt/gp/RegularAllocator.h"

#include "os/core/Clock.h"
#include "os/core/Debugger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {
using ::testing::ElementsAre;
using VT::GP::DETAIL::RegularAllocatorBase;
using VT::GP::DETAIL::TURegularAllocator;

// A pool whose chunk memory is counted and can be made to run out.
class CountingPool final : public TURegularAllocator {
public:
    using TURegularAllocator::TURegularAllocator;
    ~CountingPool() override { releaseAllChunks(); }

    int made = 0;
    int freed = 0;
    bool exhausted = false;

protected:
    void* allocateChunkMemory(std::size_t bytes) override
    {
        if (exhausted) {
            throw std::bad_alloc();
        }
        ++made;
        return ::operator new(bytes);
    }
    void freeChunkMemory(void* chunk) noexcept override
    {
        ++freed;
        ::operator delete(chunk);
    }
};

std::vector<void*> take(TURegularAllocator& pool, int n)
{
    std::vector<void*> blocks;
    for (int i = 0; i < n; ++i) {
        blocks.push_back(pool.allocate());
    }
    return blocks;
}

TEST(RegularAllocator, ChunksDoubleUpToTheCapWithOneHeapCallEach)
{
    CountingPool pool(28, 40, 640);
    auto blocks = take(pool, 40);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u));
    blocks.push_back(pool.allocate());
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u, 80u));
    auto more = take(pool, 40 + 80 + 160 + 320 + 640 + 640 - 41);  // fills six chunks exactly
    blocks.insert(blocks.end(), more.begin(), more.end());
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u, 80u, 160u, 320u, 640u, 640u));
    blocks.push_back(pool.allocate());
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u, 80u, 160u, 320u, 640u, 640u, 640u));
    EXPECT_EQ(pool.made, 7);
    EXPECT_EQ(pool.blocksInUse(), blocks.size());
    for (void* b : blocks) {
        pool.free(b);
    }
    EXPECT_EQ(pool.blocksInUse(), 0u);
    // Only the oldest chunk is kept once everything is back.
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u));
    EXPECT_EQ(pool.freed, 6);
}

TEST(RegularAllocator, BlocksAreDistinctWholeAndSurviveNeighbours)
{
    CountingPool pool(28, 8, 64);
    ASSERT_GE(pool.blockSize(), 28u);
    auto blocks = take(pool, 100);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    // Fill each block to its last byte; the links between blocks must not be touched by callers
    // and the pool must still free everything afterwards.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % alignof(void*), 0u);
        std::memset(blocks[i], static_cast<int>(i & 0xFF), pool.blockSize());
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        auto* bytes = static_cast<unsigned char*>(blocks[i]);
        for (std::uint32_t k = 0; k < pool.blockSize(); ++k) {
            ASSERT_EQ(bytes[k], i & 0xFF) << "block " << i << " byte " << k;
        }
    }
    for (void* b : blocks) {
        pool.free(b);
    }
    EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST(RegularAllocator, FreshChunkHandsOutBlocksFromTheLastToTheFirst)
{
    CountingPool pool(24, 4, 4);
    auto blocks = take(pool, 4);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_EQ(static_cast<char*>(blocks[i - 1]) - static_cast<char*>(blocks[i]),
                  static_cast<std::ptrdiff_t>(pool.stride()));
    }
    for (void* b : blocks) {
        pool.free(b);
    }
}

TEST(RegularAllocator, EmptiedLargestChunkIsGivenBackAndSetsTheNextCount)
{
    CountingPool pool(28, 40, 640);
    auto first = take(pool, 40);
    auto second = take(pool, 80);
    EXPECT_EQ(pool.nextChunkCount(), 160u);
    const std::size_t bytesWithTwo = pool.totalBytes();
    for (void* b : second) {
        pool.free(b);
    }
    EXPECT_EQ(pool.freed, 1);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u));
    EXPECT_LT(pool.totalBytes(), bytesWithTwo);
    EXPECT_EQ(pool.nextChunkCount(), 80u);

    // The oldest chunk stays even when all of its blocks come back.
    for (void* b : first) {
        pool.free(b);
    }
    EXPECT_EQ(pool.freed, 1);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u));

    // A block freed from a non-largest chunk leaves the next count alone.
    auto again = take(pool, 40 + 80 + 160);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u, 80u, 160u));
    EXPECT_EQ(pool.nextChunkCount(), 320u);
    for (std::size_t i = 40; i < 120; ++i) {
        pool.free(again[i]);
    }
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u, 160u));
    EXPECT_EQ(pool.nextChunkCount(), 320u);
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (i < 40 || i >= 120) {
            pool.free(again[i]);
        }
    }
}

TEST(RegularAllocator, ChunkThatWasFullIsReusedAfterChunksWithFreeBlocks)
{
    CountingPool pool(16, 2, 2);
    auto a = take(pool, 2);      // chunk A, now full
    void* b1 = pool.allocate();  // chunk B, one free block left
    pool.free(a[0]);             // A gets a block back, queued behind B
    void* next = pool.allocate();
    EXPECT_NE(next, a[0]);
    EXPECT_EQ(pool.chunkBlockCounts().size(), 2u);
    void* afterB = pool.allocate();
    EXPECT_EQ(afterB, a[0]);
    EXPECT_EQ(pool.made, 2);
    for (void* p : {a[1], b1, next, afterB}) {
        pool.free(p);
    }
}

TEST(RegularAllocator, ExhaustedMemoryThrowsAndStartStillSucceeds)
{
    CountingPool pool(28, 4, 8);
    pool.exhausted = true;
    pool.start();
    EXPECT_TRUE(pool.isStarted());
    EXPECT_TRUE(pool.chunkBlockCounts().empty());
    EXPECT_THROW(pool.allocate(), std::bad_alloc);

    pool.exhausted = false;
    auto blocks = take(pool, 4);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(4u));
    pool.exhausted = true;
    EXPECT_THROW(pool.allocate(), std::bad_alloc);
    pool.free(nullptr);
    for (void* b : blocks) {
        pool.free(b);
    }
    EXPECT_EQ(pool.blocksInUse(), 0u);
}

TEST(RegularAllocator, FlagsLimitToOneChunkAndAlignBlocks)
{
    CountingPool single(28, 3, 100, RegularAllocatorBase::flagSingleChunk);
    auto blocks = take(single, 3);
    EXPECT_THROW(single.allocate(), std::bad_alloc);
    EXPECT_EQ(single.made, 1);
    for (void* b : blocks) {
        single.free(b);
    }

    CountingPool aligned(24, 5, 5, RegularAllocatorBase::flagAlign32);
    auto alignedBlocks = take(aligned, 5);
    // Handed out last to first, so the last block taken is the chunk's first.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(alignedBlocks.back()) % 32, 0u);
    for (void* b : alignedBlocks) {
        std::memset(b, 0xAB, aligned.blockSize());
    }
    for (void* b : alignedBlocks) {
        aligned.free(b);
    }
}

TEST(RegularAllocator, ReleaseGivesEverythingBackAndAFreshStartBeginsAgain)
{
    CountingPool pool(28, 40, 640);
    pool.start();
    auto blocks = take(pool, 200);
    for (void* b : blocks) {
        pool.free(b);
    }
    pool.releaseAllChunks();
    EXPECT_FALSE(pool.isStarted());
    EXPECT_EQ(pool.made, pool.freed);
    EXPECT_EQ(pool.totalBytes(), 0u);

    pool.start();
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(40u));
    EXPECT_EQ(pool.nextChunkCount(), 80u);
}

void collect(void* context, std::string_view text) { static_cast<std::string*>(context)->append(text); }

TEST(RegularAllocator, ReleasingWhileBlocksAreInUseKeepsTheirChunksAndSaysSo)
{
    std::string said;
    os::ScopedDebuggerStandIn debugger(true, &collect, &said);
    CountingPool pool(28, 4, 8, 0, "test pool");
    auto first = take(pool, 4);
    void* kept = pool.allocate();  // the only block of the second chunk
    for (void* b : first) {
        pool.free(b);
    }

    pool.releaseAllChunks();  // returns: the program goes on
    EXPECT_EQ(said, "GP.RegularAllocator.releaseAllChunks: test pool: released with blocks still in use (1); "
                    "the chunks that hold them are kept\n");
    EXPECT_EQ(pool.freed, 1) << "only the chunk without blocks in use is given back";
    EXPECT_FALSE(pool.isStarted());
    EXPECT_EQ(pool.totalBytes(), 0u);
    EXPECT_TRUE(pool.chunkBlockCounts().empty());
    std::memset(kept, 0x5A, pool.blockSize());  // still the caller's memory

    pool.start();
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(4u));
    auto fresh = take(pool, 4);
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), kept), 0);
    for (void* b : fresh) {
        pool.free(b);
    }
    pool.free(kept);  // the last block of the kept chunk takes it with it
    EXPECT_EQ(pool.freed, 2);
    EXPECT_EQ(pool.blocksInUse(), 0u);

    said.clear();
    pool.releaseAllChunks();
    EXPECT_TRUE(said.empty()) << "a release with nothing in use says nothing";
}

TEST(RegularAllocator, ThreadsShareAPoolWithoutLosingOrSharingBlocks)
{
    CountingPool pool(32, 16, 256);
    constexpr int threads = 6;
    constexpr int rounds = 4000;
    std::atomic<bool> corrupt{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.push_back(os::startThread([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            std::vector<void*> mine;
            for (int i = 0; i < rounds; ++i) {
                if (mine.empty() || rng() % 3 != 0) {
                    void* b = pool.allocate();
                    std::memset(b, t + 1, pool.blockSize());
                    mine.push_back(b);
                } else {
                    const std::size_t k = rng() % mine.size();
                    const auto* bytes = static_cast<const unsigned char*>(mine[k]);
                    if (std::any_of(bytes, bytes + pool.blockSize(),
                                    [&](unsigned char c) { return c != t + 1; })) {
                        corrupt = true;
                    }
                    pool.free(mine[k]);
                    mine[k] = mine.back();
                    mine.pop_back();
                }
            }
            for (void* b : mine) {
                pool.free(b);
            }
        }));
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_FALSE(corrupt);
    EXPECT_EQ(pool.blocksInUse(), 0u);
    EXPECT_EQ(pool.chunkBlockCounts().size(), 1u);
}

}  // namespace
