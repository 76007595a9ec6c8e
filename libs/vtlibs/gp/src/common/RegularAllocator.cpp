#include "vt/gp/RegularAllocator.h"

#include "vt/gp/Trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>

namespace VT::GP {
namespace DETAIL {

// A block's link holds the next free block while the block is free and its chunk while in use.
union RegularAllocatorBase::Link {
    Link* nextFree;
    Chunk* owner;
};

struct RegularAllocatorBase::Chunk {
    Chunk* prev;
    Chunk* next;
    Chunk* prevFree;
    Chunk* nextFree;
    Link* freeHead;
    std::uint32_t used;
    std::uint32_t count;
    // Kept by a release for the blocks still out: listed no more, freed with its last block.
    bool kept;
};

namespace {
constexpr std::size_t linkSize = sizeof(void*);
constexpr std::size_t headerSize = 64;  // the chunk header, rounded up to keep blocks aligned
constexpr std::size_t align32Slack = 32;
constexpr const char* releaseChannel = "+GP.RegularAllocator.releaseAllChunks";

std::uint32_t roundedBlock(std::uint32_t blockSize)
{
    return static_cast<std::uint32_t>((std::max<std::uint32_t>(blockSize, 1) + linkSize - 1) / linkSize *
                                      linkSize);
}
}  // namespace

RegularAllocatorBase::RegularAllocatorBase(std::uint32_t blockSize, std::uint32_t firstChunkCount,
                                           std::uint32_t maxChunkCount, std::uint32_t flags)
    : blockSize_(roundedBlock(blockSize)),
      stride_(static_cast<std::uint32_t>(roundedBlock(blockSize) + linkSize)),
      firstChunkCount_(std::max<std::uint32_t>(firstChunkCount, 1)),
      maxChunkCount_(std::max(maxChunkCount, std::max<std::uint32_t>(firstChunkCount, 1))),
      flags_(flags),
      nextChunkCount_(firstChunkCount_)
{
    static_assert(sizeof(Chunk) <= headerSize);
}

RegularAllocatorBase::~RegularAllocatorBase() = default;

std::size_t RegularAllocatorBase::chunkBytes(const Chunk* chunk) const
{
    return headerSize + std::size_t{stride_} * chunk->count + ((flags_ & flagAlign32) ? align32Slack : 0);
}

void RegularAllocatorBase::appendFree(Chunk* chunk) noexcept
{
    chunk->nextFree = nullptr;
    chunk->prevFree = lastFree_;
    (lastFree_ ? lastFree_->nextFree : firstFree_) = chunk;
    lastFree_ = chunk;
}

void RegularAllocatorBase::unlinkFree(Chunk* chunk) noexcept
{
    (chunk->prevFree ? chunk->prevFree->nextFree : firstFree_) = chunk->nextFree;
    (chunk->nextFree ? chunk->nextFree->prevFree : lastFree_) = chunk->prevFree;
    chunk->prevFree = chunk->nextFree = nullptr;
}

void RegularAllocatorBase::unlinkAll(Chunk* chunk) noexcept
{
    (chunk->prev ? chunk->prev->next : firstChunk_) = chunk->next;
    (chunk->next ? chunk->next->prev : lastChunk_) = chunk->prev;
    chunk->prev = chunk->next = nullptr;
}

bool RegularAllocatorBase::makeChunk()
{
    if ((flags_ & flagSingleChunk) && firstChunk_ != nullptr) {
        return false;
    }
    const std::uint32_t count = nextChunkCount_;
    const std::size_t bytes =
        headerSize + std::size_t{stride_} * count + ((flags_ & flagAlign32) ? align32Slack : 0);
    void* memory = nullptr;
    try {
        memory = allocateChunkMemory(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (memory == nullptr) {
        return false;
    }
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->freeHead = nullptr;
    chunk->used = 0;
    chunk->count = count;
    chunk->kept = false;
    totalBytes_ += bytes;
    chunk->next = nullptr;
    chunk->prev = lastChunk_;
    (lastChunk_ ? lastChunk_->next : firstChunk_) = chunk;
    lastChunk_ = chunk;
    appendFree(chunk);

    std::uintptr_t first = reinterpret_cast<std::uintptr_t>(memory) + headerSize;
    if (flags_ & flagAlign32) {
        // The caller's block (after its link) starts on the boundary.
        first = (first + linkSize + 31) / 32 * 32 - linkSize;
    }
    // Block i links to block i-1, and the head is the last block: a fresh chunk hands out its
    // blocks from the last to the first.
    Link* previous = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* link = reinterpret_cast<Link*>(first + std::size_t{i} * stride_);
        link->nextFree = previous;
        previous = link;
    }
    chunk->freeHead = previous;

    largestChunkCount_ = std::max(largestChunkCount_, count);
    if (count >= largestChunkCount_) {
        nextChunkCount_ =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} * 2, maxChunkCount_));
    }
    return true;
}

void* RegularAllocatorBase::allocateBlock()
{
    if (firstFree_ == nullptr && !makeChunk()) {
        throw std::bad_alloc();
    }
    Chunk* chunk = firstFree_;
    Link* link = chunk->freeHead;
    chunk->freeHead = link->nextFree;
    link->owner = chunk;
    ++chunk->used;
    if (chunk->freeHead == nullptr) {
        unlinkFree(chunk);
    }
    return reinterpret_cast<char*>(link) + linkSize;
}

void RegularAllocatorBase::freeBlock(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    auto* link = reinterpret_cast<Link*>(static_cast<char*>(block) - linkSize);
    Chunk* chunk = link->owner;
    if (chunk->kept) {
        // Kept by a release for the blocks still out: it goes with the last of them.
        if (--chunk->used == 0) {
            freeChunkMemory(chunk);
        }
        return;
    }
    const bool wasFull = chunk->freeHead == nullptr;
    link->nextFree = chunk->freeHead;
    chunk->freeHead = link;
    if (wasFull) {
        appendFree(chunk);
    }
    if (--chunk->used == 0 && chunk != firstChunk_) {
        totalBytes_ -= chunkBytes(chunk);
        if (chunk->count >= largestChunkCount_) {
            nextChunkCount_ = largestChunkCount_;
        }
        unlinkFree(chunk);
        unlinkAll(chunk);
        freeChunkMemory(chunk);
    }
}

void RegularAllocatorBase::startPool()
{
    if (started_) {
        return;
    }
    if (firstChunk_ == nullptr) {
        nextChunkCount_ = firstChunkCount_;
        largestChunkCount_ = 0;
        makeChunk();
    }
    started_ = true;
}

std::uint32_t RegularAllocatorBase::releaseChunks() noexcept
{
    std::uint32_t inUse = 0;
    Chunk* chunk = firstChunk_;
    while (chunk != nullptr) {
        Chunk* next = chunk->next;
        unlinkAll(chunk);
        if (chunk->used != 0) {
            inUse += chunk->used;
            chunk->kept = true;
        } else {
            freeChunkMemory(chunk);
        }
        chunk = next;
    }
    firstFree_ = lastFree_ = nullptr;
    totalBytes_ = 0;
    nextChunkCount_ = firstChunkCount_;
    largestChunkCount_ = 0;
    started_ = false;
    return inUse;
}

std::uint32_t RegularAllocatorBase::usedBlocks() const
{
    std::uint32_t used = 0;
    for (const Chunk* c = firstChunk_; c != nullptr; c = c->next) {
        used += c->used;
    }
    return used;
}

std::vector<std::uint32_t> RegularAllocatorBase::chunkCounts() const
{
    std::vector<std::uint32_t> counts;
    for (const Chunk* c = firstChunk_; c != nullptr; c = c->next) {
        counts.push_back(c->count);
    }
    return counts;
}

ResourceTrackerBase::~ResourceTrackerBase() = default;

TURegularAllocatorWT::TURegularAllocatorWT(std::uint32_t blockSize, std::uint32_t firstChunkCount,
                                           std::uint32_t maxChunkCount, std::uint32_t flags, const char* name)
    : RegularAllocatorBase(blockSize, firstChunkCount, maxChunkCount, flags),
      tracker_(name)
{
}

TURegularAllocator::TURegularAllocator(std::uint32_t blockSize, std::uint32_t firstChunkCount,
                                       std::uint32_t maxChunkCount, std::uint32_t flags, const char* name)
    : TURegularAllocatorWT(blockSize, firstChunkCount, maxChunkCount, flags, name)
{
}

void* TURegularAllocator::allocate()
{
    std::lock_guard<std::mutex> guard(lock_);
    return allocateBlock();
}

void TURegularAllocator::free(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    freeBlock(block);
}

void TURegularAllocator::start()
{
    std::lock_guard<std::mutex> guard(lock_);
    startPool();
}

void TURegularAllocator::releaseAllChunks()
{
    std::uint32_t inUse = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        inUse = releaseChunks();
    }
    if (inUse != 0) {
        // A shut-down with blocks still in use is its caller's mistake, but ending the program for
        // it would lose what the user has: the blocks stay valid and the mistake is told.
        trace(releaseChannel,
              fmt::format("{}: released with blocks still in use ({}); the chunks that hold them are kept",
                          resourceTracker().name(), inUse));
    }
}

bool TURegularAllocator::isStarted() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return started();
}

std::uint32_t TURegularAllocator::nextChunkCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return nextCount();
}

std::uint32_t TURegularAllocator::largestChunkCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return largestCount();
}

std::size_t TURegularAllocator::totalBytes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return bytesHeld();
}

std::uint32_t TURegularAllocator::blocksInUse() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return usedBlocks();
}

std::vector<std::uint32_t> TURegularAllocator::chunkBlockCounts() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return chunkCounts();
}

}  // namespace DETAIL

namespace DA {

RegularAllocator::~RegularAllocator() { releaseAllChunks(); }

void* RegularAllocator::allocateChunkMemory(std::size_t bytes) { return ::operator new(bytes); }

void RegularAllocator::freeChunkMemory(void* chunk) noexcept { ::operator delete(chunk); }

}  // namespace DA
}  // namespace VT::GP
