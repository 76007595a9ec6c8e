#include "vt/gp/RegularAllocator.h"

#include "vt/gp/Assertion.h"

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
    // Left behind by a release while blocks were still out: never freed, never listed again.
    bool abandoned;
};

namespace {
constexpr std::size_t linkSize = sizeof(void*);
constexpr std::size_t headerSize = 64;  // the chunk header, rounded up to keep blocks aligned
constexpr std::size_t align32Slack = 32;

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
    chunk->abandoned = false;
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

void* RegularAllocatorBase::allocate()
{
    std::lock_guard<std::mutex> guard(lock_);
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

void RegularAllocatorBase::free(void* block) noexcept
{
    if (block == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    auto* link = reinterpret_cast<Link*>(static_cast<char*>(block) - linkSize);
    Chunk* chunk = link->owner;
    if (chunk->abandoned) {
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

void RegularAllocatorBase::start()
{
    std::lock_guard<std::mutex> guard(lock_);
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

void RegularAllocatorBase::releaseAllChunks()
{
    std::uint32_t inUse = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Chunk* chunk = firstChunk_;
        while (chunk != nullptr) {
            Chunk* next = chunk->next;
            unlinkAll(chunk);
            if (chunk->used != 0) {
                inUse += chunk->used;
                chunk->abandoned = true;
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
    }
    // Reported once the pool is consistent again, so a caller that catches the report keeps a
    // usable pool; the abandoned chunks stay valid for the blocks still out.
    VT_ASSERT_MSG(inUse == 0, "block pool released with blocks still in use");
}

bool RegularAllocatorBase::isStarted() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return started_;
}

std::uint32_t RegularAllocatorBase::nextChunkCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return nextChunkCount_;
}

std::uint32_t RegularAllocatorBase::largestChunkCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return largestChunkCount_;
}

std::size_t RegularAllocatorBase::totalBytes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return totalBytes_;
}

std::uint32_t RegularAllocatorBase::blocksInUse() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::uint32_t used = 0;
    for (const Chunk* c = firstChunk_; c != nullptr; c = c->next) {
        used += c->used;
    }
    return used;
}

std::vector<std::uint32_t> RegularAllocatorBase::chunkBlockCounts() const
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::uint32_t> counts;
    for (const Chunk* c = firstChunk_; c != nullptr; c = c->next) {
        counts.push_back(c->count);
    }
    return counts;
}

}  // namespace DETAIL

namespace DA {

RegularAllocator::~RegularAllocator() { releaseAllChunks(); }

void* RegularAllocator::allocateChunkMemory(std::size_t bytes) { return ::operator new(bytes); }

void RegularAllocator::freeChunkMemory(void* chunk) noexcept { ::operator delete(chunk); }

}  // namespace DA
}  // namespace VT::GP
