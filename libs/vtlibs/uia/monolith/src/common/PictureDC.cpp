// The memory paint context: a bitmap that a picture's frame is copied into, row by row.
#include <algorithm>
#include <utility>

#include "vt/uia/DeviceContext.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {

PictureDC::PictureDC(const Picture& picture)
{
    if (picture.getPixels() && createBitmap(picture.getFrameWidth(), picture.getFrameHeight())) {
        blitPicture(picture);
    }
}

PictureDC::~PictureDC() = default;

bool PictureDC::createBitmap(std::int32_t width, std::int32_t height)
{
    bitmap_.clear();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0) {
        return false;
    }
    bitmap_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    width_ = width;
    height_ = height;
    return true;
}

void PictureDC::blitPicture(const Picture& picture, std::int32_t x, std::int32_t y, std::int64_t frameIndex)
{
    if (bitmap_.empty() || !picture.getPixels()) {
        return;
    }
    const GP::Point corner = picture.getFrameCorner(frameIndex);
    const std::int32_t fw = picture.getFrameWidth(), fh = picture.getFrameHeight();
    // The part of the frame that lands inside the bitmap.
    const std::int32_t left = std::max(0, -x), top = std::max(0, -y);
    const std::int32_t right = std::min(fw, width_ - x), bottom = std::min(fh, height_ - y);
    if (right <= left || bottom <= top) {
        return;
    }
    for (std::int32_t row = top; row < bottom; ++row) {
        const std::uint32_t* from = picture.getPixels() +
                                    static_cast<std::size_t>(corner.y + row) * picture.getWidth() + corner.x +
                                    left;
        std::copy(from, from + (right - left),
                  bitmap_.begin() + static_cast<std::ptrdiff_t>(y + row) * width_ + (x + left));
    }
}

std::vector<std::uint32_t> PictureDC::takeBitmap()
{
    width_ = height_ = 0;
    return std::exchange(bitmap_, {});
}

}  // namespace VT::UIA
