#pragma once
// The drag tests' windows: 300 x 200 client areas side by side at y 100, each a drop target.
#include <cstdint>

#include "vt/uia/Window.h"

namespace VT::UIA::test {

inline WindowCreationParams dropWindowParams(std::int32_t left, const char* title)
{
    WindowCreationParams p;
    p.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize |
              WindowCreationParams::PositionGiven | WindowCreationParams::ClientPosition;
    p.style = WindowCreationParams::FixedFrame | WindowCreationParams::DropTarget;
    p.rect = VT::GP::Rect{left, 100, left + 300, 300};
    p.setTitle(title);
    return p;
}

}  // namespace VT::UIA::test
