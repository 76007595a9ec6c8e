#pragma once
// The calling thread's OLE and COM initialisation. Nothing here needs a component runtime, so
// each is a per-thread count that keeps the callers' pairing visible.
#include <cstdint>

namespace os::msg {

inline constexpr std::int32_t resultOk = 0;     // first initialisation on this thread
inline constexpr std::int32_t resultFalse = 1;  // already initialised on this thread

std::int32_t oleInitialize();
void oleUninitialize();
std::int32_t comInitialize();
void comUninitialize();

// Initialisations of the calling thread not yet matched by an uninitialisation.
int oleInitCount();
int comInitCount();

}  // namespace os::msg
