#pragma once
// Seams of the foundation's start-up that its tests use.
#include <cstdint>

namespace VT::GP::DETAIL {

// How the thread-local slot is made and freed (os::allocThreadSlot and os::freeThreadSlot unless a
// test says otherwise).
struct TlsOps {
    bool (*alloc)(std::uint32_t& slot) = nullptr;
    bool (*free)(std::uint32_t slot) = nullptr;
};
// Null restores the system's.
void setTlsOps(const TlsOps* ops);

}  // namespace VT::GP::DETAIL
