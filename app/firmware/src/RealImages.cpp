// The real firmware, assembled from the files given to the build (FirmwareImages.S).
#include "vt/firmware/Images.h"

extern "C" const std::uint8_t vtFirmwareMainImage[];
extern "C" const std::uint8_t vtFirmwareSecondaryImage[];

namespace VT::Firmware {

std::span<const std::uint8_t, kMainImageSize> mainImage()
{
    return std::span<const std::uint8_t, kMainImageSize>(vtFirmwareMainImage, kMainImageSize);
}

std::span<const std::uint8_t, kSecondaryImageSize> secondaryImage()
{
    return std::span<const std::uint8_t, kSecondaryImageSize>(vtFirmwareSecondaryImage, kSecondaryImageSize);
}

bool isPlaceholder() { return false; }

}  // namespace VT::Firmware
