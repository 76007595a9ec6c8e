#pragma once
// What tests of the device-change notifier look at.
#include <cstddef>
#include <string>

#include "os/msg/Message.h"

namespace VT::GP::DETAIL {

// The window-class name the notifier registers (unique to this copy of the library).
std::string notificationClassName();
// Null while notifications are stopped.
os::msg::WindowHandle notificationWindow();
std::size_t notificationListenerCount();

}  // namespace VT::GP::DETAIL
