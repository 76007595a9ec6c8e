#pragma once
// Fixed-size blocks handed out from pooled chunks: one heap call per chunk, chunk sizes doubling up
// to a cap, empty chunks other than the oldest given back. Every operation takes the pool's lock,
// so a pool may be used from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace VT::GP {
namespace DETAIL {

class ResourceTrackerBase {
public:
    virtual ~ResourceTrackerBase();
};

// The name a pool goes by in its trace lines; it tracks nothing else.
class TUResourceTracker : public ResourceTrackerBase {
public:
    explicit TUResourceTracker(const char* name) : name_(name ? name : "block pool") {}
    const char* name() const { return name_; }

private:
    const char* name_;  // not owned: a literal
};

// The chunks and blocks of a pool, with the chunk memory left to the class that derives. Its
// operations assume that the caller holds the pool's lock.
class RegularAllocatorBase {
public:
    // At most one chunk.
    static constexpr std::uint32_t flagSingleChunk = 1;
    // The first block of each chunk starts on a 32-byte boundary.
    static constexpr std::uint32_t flagAlign32 = 4;

    RegularAllocatorBase(std::uint32_t blockSize, std::uint32_t firstChunkCount, std::uint32_t maxChunkCount,
                         std::uint32_t flags);
    virtual ~RegularAllocatorBase();
    RegularAllocatorBase(const RegularAllocatorBase&) = delete;
    RegularAllocatorBase& operator=(const RegularAllocatorBase&) = delete;

    std::uint32_t blockSize() const { return blockSize_; }
    std::uint32_t stride() const { return stride_; }

protected:
    // Memory for one chunk; throws std::bad_alloc when there is none.
    virtual void* allocateChunkMemory(std::size_t bytes) = 0;
    virtual void freeChunkMemory(void* chunk) noexcept = 0;

    void* allocateBlock();
    void freeBlock(void* block) noexcept;
    void startPool();
    // Answers the blocks still handed out, whose chunks are kept for them.
    std::uint32_t releaseChunks() noexcept;

    bool started() const { return started_; }
    std::uint32_t nextCount() const { return nextChunkCount_; }
    std::uint32_t largestCount() const { return largestChunkCount_; }
    std::size_t bytesHeld() const { return totalBytes_; }
    std::uint32_t usedBlocks() const;
    std::vector<std::uint32_t> chunkCounts() const;

private:
    struct Chunk;
    union Link;

    bool makeChunk();
    std::size_t chunkBytes(const Chunk* chunk) const;
    void unlinkAll(Chunk* chunk) noexcept;
    void unlinkFree(Chunk* chunk) noexcept;
    void appendFree(Chunk* chunk) noexcept;

    const std::uint32_t blockSize_;
    const std::uint32_t stride_;
    const std::uint32_t firstChunkCount_;
    const std::uint32_t maxChunkCount_;
    const std::uint32_t flags_;

    std::uint32_t nextChunkCount_;
    std::uint32_t largestChunkCount_ = 0;
    std::size_t totalBytes_ = 0;
    bool started_ = false;
    Chunk* firstChunk_ = nullptr;
    Chunk* lastChunk_ = nullptr;
    Chunk* firstFree_ = nullptr;
    Chunk* lastFree_ = nullptr;
};

// A pool and the tracker that names it.
class TURegularAllocatorWT : public RegularAllocatorBase {
public:
    TURegularAllocatorWT(std::uint32_t blockSize, std::uint32_t firstChunkCount, std::uint32_t maxChunkCount,
                         std::uint32_t flags, const char* name);
    const TUResourceTracker& resourceTracker() const { return tracker_; }

private:
    TUResourceTracker tracker_;
};

// A pool whose every operation takes its lock.
class TURegularAllocator : public TURegularAllocatorWT {
public:
    TURegularAllocator(std::uint32_t blockSize, std::uint32_t firstChunkCount, std::uint32_t maxChunkCount,
                       std::uint32_t flags = 0, const char* name = nullptr);

    // A block of at least blockSize() bytes, aligned for pointers; throws std::bad_alloc.
    void* allocate();
    // Gives a block back; null is ignored. The last block of a chunk kept by a release takes the
    // chunk with it.
    void free(void* block) noexcept;

    // Sets the working parameters afresh and makes the first chunk, unless already started. A chunk
    // that cannot be made is not a failure: the first allocate() tries again.
    void start();
    // Gives every chunk back and forgets the start. A chunk whose blocks are still handed out is
    // kept for them rather than freed under its users, and a trace line says so; it goes when its
    // last block comes back. Never ends the program.
    void releaseAllChunks();

    bool isStarted() const;
    std::uint32_t nextChunkCount() const;
    std::uint32_t largestChunkCount() const;
    std::size_t totalBytes() const;
    std::uint32_t blocksInUse() const;
    // Block counts of the chunks held, oldest first.
    std::vector<std::uint32_t> chunkBlockCounts() const;

private:
    mutable std::mutex lock_;
};

}  // namespace DETAIL

namespace DA {
// A pool whose chunks come from the general heap. Blocks go back before the pool is destroyed.
class RegularAllocator final : public DETAIL::TURegularAllocator {
public:
    using TURegularAllocator::TURegularAllocator;
    ~RegularAllocator() override;

protected:
    void* allocateChunkMemory(std::size_t bytes) override;
    void freeChunkMemory(void* chunk) noexcept override;
};
}  // namespace DA

}  // namespace VT::GP
