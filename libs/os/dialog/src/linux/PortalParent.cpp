#include "PortalParent.h"

#include "os/msg/Display.h"

namespace os::dialog {

std::string portalParentWindow(msg::WindowHandle owner)
{
    return owner ? msg::display().exportedHandle(owner) : std::string{};
}

}  // namespace os::dialog
