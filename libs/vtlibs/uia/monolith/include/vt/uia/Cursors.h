#pragma once
// The framework's cursors by kind, which windows and panes show with WindowBase::setCursor, and the
// pointer's place on the screen. UI thread only.
#include <cstdint>

#include "os/msg/Cursor.h"
#include "vt/gp/Rect.h"

namespace VT::UIA {

// Kinds 0..16: 0 arrow, 1 cross, 2 hand, 3 text beam, 4 not allowed, 5 move, 6 size NE-SW, 7 size
// N-S, 8 size NW-SE, 9 size W-E, 10 up arrow, 11 wait, 12 none (a null handle: the pointer is
// hidden), 13 and 14 hand, 15 and 16 arrow. An out-of-range kind gives the arrow.
inline constexpr std::int32_t cursorKindCount = 17;
os::msg::CursorHandle getCursorOfKind(std::int32_t kind);

// Moves the pointer to a point of the screen (pixels), whether the program has a window or not.
void setCursorPosition(GP::Point screen);

}  // namespace VT::UIA
