#pragma once
// Thread identity and the per-thread "last error" that platform calls leave behind.
#include <cstdint>

namespace os {
// The kernel's id of the calling thread: stable for the thread's life, unique among live threads.
std::uint32_t currentThreadId();

std::uint32_t lastError();
void setLastError(std::uint32_t error);
}  // namespace os
