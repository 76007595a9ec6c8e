// The display behind the framework's windows: the desktop named by DISPLAY, or none.
#include "common/PlatformParts.h"
#include "os/x11/SystemDisplay.h"

namespace VT::UIA::DETAIL {

void openDisplay() { os::x11::openSystemDisplay(); }

void closeDisplay() { os::x11::closeSystemDisplay(); }

}  // namespace VT::UIA::DETAIL
