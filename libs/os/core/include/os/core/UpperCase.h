#pragma once
// Upper case by the system's Unicode tables.
#include <cstdint>

namespace os {

// The upper-case form of a code point of the Basic Multilingual Plane. Code points above it,
// surrogates and characters without an upper-case form come back unchanged; without the system's
// Unicode tables only a-z change.
std::uint32_t toUpperCase(std::uint32_t codePoint);

}  // namespace os
