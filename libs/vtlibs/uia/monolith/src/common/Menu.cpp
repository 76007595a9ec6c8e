#include "vt/uia/Menu.h"

namespace VT::UIA {

bool HMenu::find(std::int32_t command, HMenu& menu, int& position) const
{
    const int count = os::msg::menuItemCount(handle_);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t state =
            os::msg::menuState(handle_, static_cast<std::uint32_t>(i), os::msg::mf::byPosition);
        if (state & os::msg::mf::popup) {
            if (HMenu(os::msg::subMenu(handle_, i)).find(command, menu, position)) {
                return true;
            }
        } else if (!(state & os::msg::mf::separator) && os::msg::menuItemId(handle_, i) == command) {
            menu.setHandle(handle_);
            position = i;
            return true;
        }
    }
    return false;
}

}  // namespace VT::UIA
