// Regions when the node pool cannot grow: every operation either completes or throws
// std::bad_alloc, and no node is lost either way.
#include "vt/gp/BlockPools.h"
#include "vt/gp/Region.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

namespace {
// While set, heap requests as large as a node pool chunk fail, so the pool cannot make one.
std::atomic<bool> gNoNewChunks{false};
constexpr std::size_t chunkSized = 64 * 1024;
}  // namespace

void* operator new(std::size_t bytes)
{
    if (gNoNewChunks.load() && bytes >= chunkSized) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) {
        return p;
    }
    throw std::bad_alloc();
}
namespace {
// Out of line, so the compiler does not take the pairing of new-expressions with free for a
// mismatch.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace {
using VT::GP::Rect;
using VT::GP::Region;

// A staircase whose every addition splits bands: many nodes from few rectangles.
Region staircase(int steps, int offset)
{
    Region r;
    for (int i = 0; i < steps; ++i) {
        r.addRect({offset + 3 * i, offset + 2 * i, offset + 3 * i + 5, offset + 2 * i + 7});
    }
    return r;
}

class RegionOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override { VT::GP::DA::initNodePool(); }
    void TearDown() override
    {
        gNoNewChunks = false;
        for (void* b : filler_) {
            VT::GP::DA::nodePool().free(b);
        }
        VT::GP::DA::shutdownNodePool();
    }

    // Takes or gives back blocks until exactly `spare` are free in the pool's chunks, then forbids
    // new chunks.
    void leaveSpare(std::uint32_t spare)
    {
        auto& pool = VT::GP::DA::nodePool();
        for (;;) {
            std::uint32_t capacity = 0;
            for (std::uint32_t count : pool.chunkBlockCounts()) {
                capacity += count;
            }
            const std::uint32_t free = capacity - pool.blocksInUse();
            if (free > spare) {
                for (std::uint32_t i = spare; i < free; ++i) {
                    filler_.push_back(pool.allocate());
                }
            } else if (free < spare && !filler_.empty()) {
                // One at a time: a chunk emptied by the give-back goes, and the count with it.
                pool.free(filler_.back());
                filler_.pop_back();
            } else {
                break;
            }
        }
        gNoNewChunks = true;
    }
    void allowChunks() { gNoNewChunks = false; }
    // Blocks held by regions, not by the filler.
    std::size_t regionBlocks() const { return VT::GP::DA::nodePool().blocksInUse() - filler_.size(); }

private:
    std::vector<void*> filler_;
};

TEST_F(RegionOutOfMemory, OperationsThatRunOutThrowAndLoseNoNode)
{
    const Region a = staircase(6, 0);
    const Region b = staircase(6, 4);
    ASSERT_GT(a.nodeCount(), 8u);
    struct Case {
        const char* name;
        std::function<void(Region& target)> run;
    };
    const Case cases[] = {
        {"copy construction", [&](Region&) { Region copy(a); }},
        {"copy assignment", [&](Region& target) { target = a; }},
        {"addRect",
         [&](Region& target) {
             target.addRect({1, 1, 40, 3});
         }},
        {"unite", [&](Region& target) { Region::unite(target, a, b); }},
        {"unite into an operand", [&](Region& target) { Region::unite(target, target, b); }},
        {"intersect", [&](Region& target) { Region::intersect(target, a, b); }},
    };
    for (const Case& c : cases) {
        bool threw = false;
        bool completed = false;
        for (std::uint32_t spare = 0; spare < 40; ++spare) {
            const std::size_t before = regionBlocks();
            {
                Region target = staircase(3, 20);
                leaveSpare(spare);
                try {
                    c.run(target);
                    completed = true;
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                // Whatever it holds now, the region is still one whose nodes can be walked and freed.
                std::uint32_t walked = 0;
                for (const Region::Node* n = target.firstNode(); n != nullptr; n = n->next) {
                    ++walked;
                }
                EXPECT_EQ(walked, target.nodeCount()) << c.name << " with " << spare << " spare";
                allowChunks();
            }
            EXPECT_EQ(regionBlocks(), before) << c.name << " with " << spare << " spare";
        }
        // The budgets run from too few nodes to enough.
        EXPECT_TRUE(threw) << c.name;
        EXPECT_TRUE(completed) << c.name;
    }
}

}  // namespace
