// The real firmware, assembled from the files given to the build (FirmwareImages.S).
#include "vt/firmware/Images.h"

extern "C" const std::uint8_t vtFirmwareMainImage[];
extern "C" const std::uint8_t vtFirmwareSecondaryImage[];

namespace VT::Firmware {

std::span<const std::uint8_t, mainImageSize> mainImage()
{
    return std::span<const std::uint8_t, mainImageSize>(vtFirmwareMainImage, mainImageSize);
}

std::span<const std::uint8_t, secondaryImageSize> secondaryImage()
{
    return std::span<const std::uint8_t, secondaryImageSize>(vtFirmwareSecondaryImage, secondaryImageSize);
}

bool isPlaceholder() { return false; }

}  // namespace VT::Firmware
