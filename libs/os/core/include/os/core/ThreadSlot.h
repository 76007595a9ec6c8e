#pragma once
// Thread-local slots: a process-wide slot number under which every thread keeps a pointer of its own.
#include <cstdint>

namespace os {

// False when no slot is left.
bool allocThreadSlot(std::uint32_t& slot);
// Gives the slot back; false when it is not held.
bool freeThreadSlot(std::uint32_t slot);
// The calling thread's pointer in the slot; false when the slot is not held.
bool setThreadSlotValue(std::uint32_t slot, void* value);
// Null when nothing was set or the slot is not held.
void* threadSlotValue(std::uint32_t slot);

}  // namespace os
