#pragma once
// Handing a web address or a file to the desktop, which opens it with the user's chosen program.
#include <string_view>

namespace os::sys {

// Starts the desktop's opener (xdg-open) on `target` and returns without waiting for it; false when
// the opener cannot be started. The target reaches it as one argument, whatever it holds.
bool openWithDesktop(std::string_view target);

}  // namespace os::sys
