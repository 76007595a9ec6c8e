#pragma once
// The paint context a window hands to its paint handler (EventCode::Paint): the finished picture
// reaches the part of the window that needs painting through it, copied, or smoothly stretched when
// the window's scales differ. Outside a paint it does nothing.
#include <cstdint>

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

}  // namespace VT::UIA
