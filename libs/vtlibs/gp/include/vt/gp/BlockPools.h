#pragma once
// The library's two process-wide block pools: the internal pool, whose blocks hold the library's
// long-lived locks, and the reference-counted pool of region nodes.
#include "vt/gp/RegularAllocator.h"

#include <mutex>

namespace VT::GP {

// A lock that lives in a block of the internal pool.
struct PooledCriticalSection {
    std::recursive_mutex mutex;
};

// The internal pool (blocks fit a PooledCriticalSection; chunks of 40 blocks doubling up to 640).
DA::RegularAllocator& internalPool();
// Starts the internal pool; never fails.
bool initAllocators();
// Gives the internal pool's chunks back; a lock still alive keeps its chunk, and a trace line says so.
void shutdownAllocators();

// A new lock in a block of the internal pool; throws std::bad_alloc.
PooledCriticalSection* newPooledCriticalSection();
// Destroys the lock and gives its block back; null is ignored.
void deletePooledCriticalSection(PooledCriticalSection* section) noexcept;

namespace DA {
// Bytes of one region node (two links and a rectangle).
inline constexpr std::uint32_t regionNodeBlockSize = 32;
// The region node pool (chunks of 8192 nodes, doubling).
RegularAllocator& nodePool();
// Start and stop count: only the stop matching the first start gives the chunks back (a region
// still alive keeps its nodes' chunk, and a trace line says so). Both run on one thread (the UI
// thread).
bool initNodePool();
void shutdownNodePool();
// Number of starts not yet matched by a stop.
int nodePoolUsers();
}  // namespace DA

}  // namespace VT::GP
