#pragma once
// The record of one asynchronous request: the driver layer fills status and byte count and sets
// the event when the request completes.
#include <cstdint>

namespace os {
class Event;

struct Overlapped {
    std::uintptr_t internal = 0;      // completion status (an os::error number) once complete
    std::uintptr_t internalHigh = 0;  // bytes transferred
    std::uint32_t offset = 0;
    std::uint32_t offsetHigh = 0;
    Event* event = nullptr;  // set on completion; not owned
};
}  // namespace os
