#include "vt/gp/BlockPools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "os/core/Debugger.h"

namespace {
using ::testing::ElementsAre;

TEST(BlockPools, InternalPoolStartsWithFortyBlocksAndStopsClean)
{
    EXPECT_TRUE(VT::GP::initAllocators());
    EXPECT_TRUE(VT::GP::initAllocators());  // a second start changes nothing
    EXPECT_THAT(VT::GP::internalPool().chunkBlockCounts(), ElementsAre(40u));
    EXPECT_GE(VT::GP::internalPool().blockSize(), sizeof(VT::GP::PooledCriticalSection));

    std::vector<VT::GP::PooledCriticalSection*> locks;
    for (int i = 0; i < 41; ++i) {
        locks.push_back(VT::GP::newPooledCriticalSection());
    }
    EXPECT_THAT(VT::GP::internalPool().chunkBlockCounts(), ElementsAre(40u, 80u));
    {
        std::lock_guard<std::recursive_mutex> outer(locks[7]->mutex);
        std::lock_guard<std::recursive_mutex> inner(locks[7]->mutex);  // a critical section re-enters
        EXPECT_TRUE(locks[8]->mutex.try_lock());
        locks[8]->mutex.unlock();
    }
    for (auto* l : locks) {
        VT::GP::deletePooledCriticalSection(l);
    }
    VT::GP::deletePooledCriticalSection(nullptr);

    VT::GP::shutdownAllocators();
    EXPECT_FALSE(VT::GP::internalPool().isStarted());
    EXPECT_TRUE(VT::GP::internalPool().chunkBlockCounts().empty());
    VT::GP::shutdownAllocators();  // stopping twice is harmless
}

TEST(BlockPools, NodePoolIsKeptUntilTheLastStop)
{
    auto& pool = VT::GP::DA::nodePool();
    EXPECT_GE(pool.blockSize(), VT::GP::DA::regionNodeBlockSize);
    EXPECT_TRUE(VT::GP::DA::initNodePool());
    EXPECT_TRUE(VT::GP::DA::initNodePool());
    EXPECT_EQ(VT::GP::DA::nodePoolUsers(), 2);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(8192u));

    VT::GP::DA::shutdownNodePool();
    EXPECT_TRUE(pool.isStarted());
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(8192u));

    VT::GP::DA::shutdownNodePool();
    EXPECT_FALSE(pool.isStarted());
    EXPECT_TRUE(pool.chunkBlockCounts().empty());
    EXPECT_EQ(VT::GP::DA::nodePoolUsers(), 0);

    VT::GP::DA::shutdownNodePool();
    EXPECT_EQ(VT::GP::DA::nodePoolUsers(), 0);
    EXPECT_TRUE(VT::GP::DA::initNodePool());
    EXPECT_EQ(VT::GP::DA::nodePoolUsers(), 1);
    EXPECT_THAT(pool.chunkBlockCounts(), ElementsAre(8192u));
    VT::GP::DA::shutdownNodePool();
}

void collect(void* context, std::string_view text) { static_cast<std::string*>(context)->append(text); }

TEST(BlockPools, StoppingTheInternalPoolUnderALiveLockKeepsTheLockAndSaysSo)
{
    std::string said;
    os::ScopedDebuggerStandIn debugger(true, &collect, &said);

    VT::GP::initAllocators();
    VT::GP::PooledCriticalSection* lock = VT::GP::newPooledCriticalSection();
    VT::GP::shutdownAllocators();
    EXPECT_NE(said.find("internal pool: released with blocks still in use (1)"), std::string::npos) << said;
    EXPECT_FALSE(VT::GP::internalPool().isStarted());
    {
        std::lock_guard<std::recursive_mutex> stillALock(lock->mutex);
    }
    VT::GP::deletePooledCriticalSection(lock);
    EXPECT_EQ(VT::GP::internalPool().blocksInUse(), 0u);
}

}  // namespace
