#include "vt/gp/BlockPools.h"

#include <new>

namespace VT::GP {
namespace {
// The pools outlive every static that might still hold a block at process exit.
DA::RegularAllocator* makeInternalPool()
{
    return new DA::RegularAllocator(sizeof(PooledCriticalSection), 40, 640, 0, "internal pool");
}
DA::RegularAllocator* makeNodePool()
{
    return new DA::RegularAllocator(DA::regionNodeBlockSize, 8192, 0x924924, 0, "region node pool");
}

int gNodePoolUsers = 0;
}  // namespace

DA::RegularAllocator& internalPool()
{
    static DA::RegularAllocator* pool = makeInternalPool();
    return *pool;
}

bool initAllocators()
{
    internalPool().start();
    return true;
}

void shutdownAllocators() { internalPool().releaseAllChunks(); }

PooledCriticalSection* newPooledCriticalSection()
{
    void* block = internalPool().allocate();
    return new (block) PooledCriticalSection();
}

void deletePooledCriticalSection(PooledCriticalSection* section) noexcept
{
    if (section == nullptr) {
        return;
    }
    section->~PooledCriticalSection();
    internalPool().free(section);
}

namespace DA {

RegularAllocator& nodePool()
{
    static RegularAllocator* pool = makeNodePool();
    return *pool;
}

bool initNodePool()
{
    if (gNodePoolUsers > 0) {
        ++gNodePoolUsers;
        return true;
    }
    gNodePoolUsers = 1;
    nodePool().start();
    return true;
}

void shutdownNodePool()
{
    if (gNodePoolUsers <= 0) {
        return;
    }
    if (--gNodePoolUsers == 0) {
        nodePool().releaseAllChunks();
    }
}

int nodePoolUsers() { return gNodePoolUsers; }

}  // namespace DA
}  // namespace VT::GP
