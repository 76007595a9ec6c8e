#pragma once
// Client rectangles and update regions. A window whose update region is not empty receives
// wm::paint (after every other kind of message but timers) until the region is validated.
#include <cstdint>
#include <vector>

#include "os/msg/Message.h"

namespace os::msg {

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    constexpr bool empty() const { return right <= left || bottom <= top; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// (0, 0, width, height) of the window's client area.
bool clientRect(WindowHandle window, Rect& out);
// Display backends report a new client size here; the update region is clipped to it.
bool setClientSize(WindowHandle window, std::int32_t width, std::int32_t height);

// Adds `rect` (null: the whole client area), clipped to the client area, to the update region.
// Any thread may call it; the owning thread wakes.
bool invalidateRect(WindowHandle window, const Rect* rect, bool erase);
// Removes `rect` (null: everything) from the update region.
bool validateRect(WindowHandle window, const Rect* rect);
// The bounding rectangle of the update region; false when the region is empty.
bool getUpdateRect(WindowHandle window, Rect& out);
// The update region as disjoint rectangles.
std::vector<Rect> updateRegion(WindowHandle window);

struct PaintInfo {
    Rect paint;          // the bounding rectangle of what was invalid
    bool erase = false;  // an invalidation asked for the background to be erased
};
// Takes the update region: reports it and leaves the window valid.
bool beginPaint(WindowHandle window, PaintInfo& out);
void endPaint(WindowHandle window, const PaintInfo& info);
// Sends wm::paint at once when the update region is not empty.
bool updateWindow(WindowHandle window);

}  // namespace os::msg
