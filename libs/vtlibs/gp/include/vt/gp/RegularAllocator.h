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

class RegularAllocatorBase {
public:
    // At most one chunk.
    static constexpr std::uint32_t flagSingleChunk = 1;
    // The first block of each chunk starts on a 32-byte boundary.
    static constexpr std::uint32_t flagAlign32 = 4;

    RegularAllocatorBase(std::uint32_t blockSize, std::uint32_t firstChunkCount, std::uint32_t maxChunkCount,
                         std::uint32_t flags = 0);
    virtual ~RegularAllocatorBase();
    RegularAllocatorBase(const RegularAllocatorBase&) = delete;
    RegularAllocatorBase& operator=(const RegularAllocatorBase&) = delete;

    // A block of at least blockSize() bytes, aligned for pointers; throws std::bad_alloc.
    void* allocate();
    // Gives a block back; null is ignored.
    void free(void* block) noexcept;

    // Sets the working parameters afresh and makes the first chunk, unless already started. A chunk
    // that cannot be made is not a failure: the first allocate() tries again.
    void start();
    // Gives every chunk back and forgets the start. Blocks still handed out are a programming
    // error: it is reported, and their chunks are abandoned rather than freed under their users.
    void releaseAllChunks();

    bool isStarted() const;
    std::uint32_t blockSize() const { return blockSize_; }
    std::uint32_t stride() const { return stride_; }
    std::uint32_t nextChunkCount() const;
    std::uint32_t largestChunkCount() const;
    std::size_t totalBytes() const;
    std::uint32_t blocksInUse() const;
    // Block counts of the chunks held, oldest first.
    std::vector<std::uint32_t> chunkBlockCounts() const;

protected:
    // Memory for one chunk; throws std::bad_alloc when there is none.
    virtual void* allocateChunkMemory(std::size_t bytes) = 0;
    virtual void freeChunkMemory(void* chunk) noexcept = 0;

private:
    struct Chunk;
    union Link;

    bool makeChunk();
    void releaseChunk(Chunk* chunk) noexcept;
    std::size_t chunkBytes(const Chunk* chunk) const;
    void unlinkAll(Chunk* chunk) noexcept;
    void unlinkFree(Chunk* chunk) noexcept;
    void appendFree(Chunk* chunk) noexcept;

    const std::uint32_t blockSize_;
    const std::uint32_t stride_;
    const std::uint32_t firstChunkCount_;
    const std::uint32_t maxChunkCount_;
    const std::uint32_t flags_;

    mutable std::mutex lock_;
    std::uint32_t nextChunkCount_;
    std::uint32_t largestChunkCount_ = 0;
    std::size_t totalBytes_ = 0;
    bool started_ = false;
    Chunk* firstChunk_ = nullptr;
    Chunk* lastChunk_ = nullptr;
    Chunk* firstFree_ = nullptr;
    Chunk* lastFree_ = nullptr;
};

}  // namespace DETAIL

namespace DA {
// A pool whose chunks come from the general heap.
class RegularAllocator final : public DETAIL::RegularAllocatorBase {
public:
    using RegularAllocatorBase::RegularAllocatorBase;
    ~RegularAllocator() override;

protected:
    void* allocateChunkMemory(std::size_t bytes) override;
    void freeChunkMemory(void* chunk) noexcept override;
};
}  // namespace DA

}  // namespace VT::GP
