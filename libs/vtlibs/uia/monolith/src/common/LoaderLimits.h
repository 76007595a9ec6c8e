#pragma once
#include <cstdint>

#include "vt/uia/PictureLoader.h"

namespace VT::UIA::DETAIL {

// Sizes a loader accepts before it allocates anything for them.
inline bool pictureSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= maxLoadedPixels && height <= maxLoadedPixels &&
           width * height <= maxLoadedPixels;
}

}  // namespace VT::UIA::DETAIL
