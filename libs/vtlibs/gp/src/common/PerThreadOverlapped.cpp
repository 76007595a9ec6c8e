#include "vt/gp/PerThreadOverlapped.h"

#include "vt/gp/BlockPools.h"

namespace VT::GP {
namespace {
constexpr std::uint32_t activeMask = 0xFFFFu;
constexpr std::uint32_t waitingShift = 16;
constexpr std::uint32_t waitingOne = 1u << waitingShift;
constexpr std::uint32_t waitingMask = 0x3FFFu << waitingShift;
constexpr std::uint32_t writerBit = 1u << 30;
}  // namespace

PerThreadOverlapped::PerThreadOverlapped(std::uint32_t flags) : flags_(flags)
{
    writerLock_ = newPooledCriticalSection();
}

PerThreadOverlapped::~PerThreadOverlapped()
{
    entries_.clear();  // closes every slot's event
    deletePooledCriticalSection(writerLock_);
}

void PerThreadOverlapped::lockShared()
{
    for (;;) {
        std::uint32_t state = state_.load();
        if (state & writerBit) {
            if (state_.compare_exchange_weak(state, state + waitingOne)) {
                readerRelease_.acquire();
            }
            continue;
        }
        if (state_.compare_exchange_weak(state, state + 1)) {
            return;
        }
    }
}

void PerThreadOverlapped::unlockShared()
{
    const std::uint32_t before = state_.fetch_sub(1);
    if ((before & activeMask) == 1 && (before & writerBit)) {
        readersGone_.set();
    }
}

void PerThreadOverlapped::lockExclusive()
{
    writerLock_->mutex.lock();
    std::uint32_t state = state_.load();
    while (!state_.compare_exchange_weak(state, state | writerBit)) {
    }
    // A set left over from a reader that raced with the previous writer only costs one more look.
    while ((state_.load() & activeMask) != 0) {
        os::waitForEvent(readersGone_, os::infinite);
    }
}

void PerThreadOverlapped::unlockExclusive()
{
    std::uint32_t state = state_.load();
    while (!state_.compare_exchange_weak(state, state & ~(writerBit | waitingMask))) {
    }
    const std::ptrdiff_t waiting = static_cast<std::ptrdiff_t>((state & waitingMask) >> waitingShift);
    if (waiting > 0) {
        readerRelease_.release(waiting);
    }
    writerLock_->mutex.unlock();
}

void PerThreadOverlapped::initSlot(Slot& slot, bool withEvent)
{
    slot.overlapped = os::Overlapped{};
    if (withEvent) {
        slot.event = std::make_unique<os::Event>(os::Event::Reset::manual, false);
        slot.overlapped.event = slot.event.get();
    }
}

PerThreadOverlapped::Entry* PerThreadOverlapped::get(std::uint32_t threadId)
{
    lockShared();
    auto found = entries_.find(threadId);
    Entry* entry = found != entries_.end() ? &found->second : nullptr;
    unlockShared();
    if (entry != nullptr) {
        return entry;
    }

    lockExclusive();
    try {
        auto [it, inserted] = entries_.try_emplace(threadId);
        if (inserted) {
            try {
                initSlot(it->second.slotA, (flags_ & eventForSlotA) != 0);
                initSlot(it->second.slotB, (flags_ & eventForSlotB) != 0);
            } catch (...) {
                entries_.erase(it);
                throw;
            }
        }
        entry = &it->second;
    } catch (...) {
        unlockExclusive();
        throw;
    }
    unlockExclusive();
    return entry;
}

}  // namespace VT::GP
