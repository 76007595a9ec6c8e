#include "PortalParent.h"

namespace os::dialog {

std::string portalParentWindow(msg::WindowHandle) { return {}; }

}  // namespace os::dialog
