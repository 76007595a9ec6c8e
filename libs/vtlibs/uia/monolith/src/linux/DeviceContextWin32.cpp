// The picture blit through the display: a copy when the picture's size on the screen is its own,
// otherwise a smoothed stretch of the part that covers the paint rectangle.
#include <cmath>

#include "os/msg/Display.h"
#include "vt/uia/DeviceContext.h"
#include "vt/uia/Picture.h"

namespace VT::UIA {

void DeviceContext::beginPaint(os::msg::WindowHandle window, const GP::Rect& paint, float backingScale,
                               float monitorScale)
{
    window_ = window;
    originX_ = originY_ = 0;
    paint_ = paint;
    backingScale_ = backingScale;
    monitorScale_ = monitorScale;
    painting_ = true;
}

void DeviceContext::endPaint()
{
    painting_ = false;
    window_ = {};
}

void DeviceContext::drawPicture(const Picture& picture, bool)
{
    if (!painting_ || !picture.getPixels()) {
        return;
    }
    const std::int32_t W = picture.getWidth(), H = picture.getHeight();
    const auto w = static_cast<std::int32_t>(std::lround(std::lround(W / backingScale_) * monitorScale_));
    const auto h = static_cast<std::int32_t>(std::lround(std::lround(H / backingScale_) * monitorScale_));
    GP::Rect dest = paint_;
    if (dest.right == 0 || dest.bottom == 0) {
        dest.right = w;
        dest.bottom = h;
    }
    // The pixels are top-down: the source row of the destination's top is its own top.
    const os::msg::PixelView view{reinterpret_cast<const std::uint8_t*>(picture.getPixels()), W, H,
                                  static_cast<std::ptrdiff_t>(W) * 4};
    os::msg::Display& display = os::msg::display();
    const os::msg::Rect to{dest.left, dest.top, dest.right, dest.bottom};
    if (w == W && h == H) {
        display.blit(window_, view, to, os::msg::Point{dest.left, dest.top});
        return;
    }
    const float f = backingScale_ / monitorScale_;
    const auto sx = static_cast<std::int32_t>(std::lround(dest.left * f));
    const auto sy = static_cast<std::int32_t>(std::lround(dest.top * f));
    const auto sw = static_cast<std::int32_t>(std::lround((dest.right - dest.left) * f));
    const auto sh = static_cast<std::int32_t>(std::lround((dest.bottom - dest.top) * f));
    display.stretchBlit(window_, view, to, os::msg::Rect{sx, sy, sx + sw, sy + sh});
}

}  // namespace VT::UIA
