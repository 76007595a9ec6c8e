#pragma once
// Each thread that does overlapped device I/O gets its own pair of request records, made on its
// first get() and kept (with their events) until the table is destroyed. Finding an existing entry
// takes only the shared side of the table's lock; adding one takes it alone.
#include "os/core/Event.h"
#include "os/core/Overlapped.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <semaphore>

namespace VT::GP {

struct PooledCriticalSection;

class PerThreadOverlapped {
public:
    // Flag bits: which slots of an entry get their own manual-reset event.
    static constexpr std::uint32_t eventForSlotA = 1;
    static constexpr std::uint32_t eventForSlotB = 2;

    struct Slot {
        os::Overlapped overlapped;         // zeroed; overlapped.event is the owned event, or null
        std::unique_ptr<os::Event> event;  // manual reset, not signalled when made
    };
    struct Entry {
        Slot slotA;
        Slot slotB;
    };

    // Throws std::bad_alloc when the writer lock's block cannot be had from the internal pool.
    explicit PerThreadOverlapped(std::uint32_t flags);
    ~PerThreadOverlapped();
    PerThreadOverlapped(const PerThreadOverlapped&) = delete;
    PerThreadOverlapped& operator=(const PerThreadOverlapped&) = delete;

    // The entry of `threadId`, made on first use. The pointer stays valid for the table's life.
    Entry* get(std::uint32_t threadId);

    std::uint32_t flags() const { return flags_; }

private:
    void lockShared();
    void unlockShared();
    void lockExclusive();
    void unlockExclusive();
    void initSlot(Slot& slot, bool withEvent);

    std::map<std::uint32_t, Entry> entries_;
    const std::uint32_t flags_;
    // Bits 0-15 active readers, bits 16-29 waiting readers, bit 30 a writer holds or wants the lock.
    std::atomic<std::uint32_t> state_{0};
    os::Event readersGone_{os::Event::Reset::automatic};
    std::counting_semaphore<0x7FFFFFFF> readerRelease_{0};
    PooledCriticalSection* writerLock_ = nullptr;
};

}  // namespace VT::GP
