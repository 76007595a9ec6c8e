#pragma once
// The firmware the updater carries: sent unchanged, never interpreted.
#include <cstddef>
#include <cstdint>
#include <span>

namespace VT::Firmware {

inline constexpr std::size_t mainImageSize = 172288;      // sent by DFU download
inline constexpr std::size_t secondaryImageSize = 16384;  // written twice by vendor requests

std::span<const std::uint8_t, mainImageSize> mainImage();
std::span<const std::uint8_t, secondaryImageSize> secondaryImage();

// True when the build made stand-in images instead of taking the real firmware: such images must
// never reach real hardware.
bool isPlaceholder();

}  // namespace VT::Firmware
