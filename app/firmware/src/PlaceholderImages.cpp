// Deterministic stand-in images, computed at compile time into read-only data. Each begins with a
// marker that names it a placeholder, so it is recognisable in any capture.
#include "vt/firmware/Images.h"

#include <array>

namespace VT::Firmware {
namespace {
template <std::size_t N> constexpr std::array<std::uint8_t, N> makePlaceholder(std::uint32_t seed)
{
    constexpr char marker[] = "VT PLACEHOLDER FIRMWARE - NOT FOR HARDWARE";
    std::array<std::uint8_t, N> out{};
    std::size_t i = 0;
    for (; i + 1 < sizeof marker && i < N; ++i) {
        out[i] = static_cast<std::uint8_t>(marker[i]);
    }
    std::uint32_t x = seed;
    for (; i < N; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

constexpr auto mainPlaceholder = makePlaceholder<mainImageSize>(0x2A100u);
constexpr auto secondaryPlaceholder = makePlaceholder<secondaryImageSize>(0x4000u);
}  // namespace

std::span<const std::uint8_t, mainImageSize> mainImage() { return mainPlaceholder; }
std::span<const std::uint8_t, secondaryImageSize> secondaryImage() { return secondaryPlaceholder; }
bool isPlaceholder() { return true; }

}  // namespace VT::Firmware
