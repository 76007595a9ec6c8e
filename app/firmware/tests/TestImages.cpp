// Images of the real sizes made for tests and benchmarks of the road to hardware: neither the real
// firmware nor the placeholders (they carry no placeholder marker), so the hardware host sends
// them. Deterministic, and different from each other.
#include <array>

#include "vt/firmware/Images.h"

namespace VT::Firmware {
namespace {
template <std::size_t N> std::array<std::uint8_t, N> makeTestImage(std::uint32_t seed)
{
    std::array<std::uint8_t, N> out{};
    std::uint32_t x = seed;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}
}  // namespace

std::span<const std::uint8_t, mainImageSize> mainImage()
{
    static const auto image = makeTestImage<mainImageSize>(0x7E57A1u);
    return image;
}

std::span<const std::uint8_t, secondaryImageSize> secondaryImage()
{
    static const auto image = makeTestImage<secondaryImageSize>(0x7E57B2u);
    return image;
}

bool isPlaceholder() { return false; }

}  // namespace VT::Firmware
