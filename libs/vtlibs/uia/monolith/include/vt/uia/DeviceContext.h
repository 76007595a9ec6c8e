#pragma once
// The paint context a window hands to its paint handler (EventCode::Paint): the finished picture
// reaches the part of the window that needs painting through it, copied, or smoothly stretched when
// the window's scales differ. Outside a paint it does nothing.
#include <cstdint>
#include <vector>

#include "os/msg/Message.h"
#include "vt/gp/Rect.h"

namespace VT::UIA {

class Picture;

class DeviceContext {
public:
    DeviceContext() = default;
    virtual ~DeviceContext() = default;
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Blits the whole picture into the paint rectangle of the running paint; `transparent` has no effect.
    void drawPicture(const Picture& picture, bool transparent);

    // The window's paint begins and ends (the window router calls these around EventCode::Paint).
    void beginPaint(os::msg::WindowHandle window, const GP::Rect& paint, float backingScale,
                    float monitorScale);
    void endPaint();
    bool isPainting() const { return painting_; }
    const GP::Rect& paintRect() const { return paint_; }

private:
    os::msg::WindowHandle window_;
    std::int32_t originX_ = 0, originY_ = 0;
    bool painting_ = false;
    GP::Rect paint_;
    float backingScale_ = 1.0f;
    float monitorScale_ = 1.0f;
};

// A memory paint context with a bitmap of its own, as the screen takes pixels (0xAARRGGBB, rows
// top-down, alpha kept for screens that show it): drag images are made in one. It is never painting,
// so drawPicture does nothing here; pictures go in with blitPicture. The bitmap goes with the context
// unless it was taken.
class PictureDC : public DeviceContext {
public:
    PictureDC() = default;
    // A bitmap of the picture's first frame, with that frame in it (none for a picture without pixels).
    explicit PictureDC(const Picture& picture);
    ~PictureDC() override;

    // Replaces the bitmap with one of width x height, every pixel 0; false (and no bitmap) for an
    // empty size.
    bool createBitmap(std::int32_t width, std::int32_t height);
    // Copies frame `frameIndex` of the picture into the bitmap with its top-left pixel at (x, y),
    // clipped to the bitmap; nothing without a bitmap or pixels.
    void blitPicture(const Picture& picture, std::int32_t x = 0, std::int32_t y = 0,
                     std::int64_t frameIndex = 0);

    bool hasBitmap() const { return !bitmap_.empty(); }
    std::int32_t getBitmapWidth() const { return width_; }
    std::int32_t getBitmapHeight() const { return height_; }
    const std::uint32_t* getBitmapPixels() const { return bitmap_.empty() ? nullptr : bitmap_.data(); }
    // Hands the bitmap over; the context holds none afterwards.
    std::vector<std::uint32_t> takeBitmap();

private:
    std::vector<std::uint32_t> bitmap_;
    std::int32_t width_ = 0, height_ = 0;
};

}  // namespace VT::UIA
