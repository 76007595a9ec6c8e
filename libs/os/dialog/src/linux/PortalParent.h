#pragma once
// How a dialog of another program names the window it belongs to ("x11:<window id>").
#include <string>

#include "os/msg/Message.h"

namespace os::dialog {

// Empty when the window has no counterpart on the desktop.
std::string portalParentWindow(msg::WindowHandle owner);

}  // namespace os::dialog
