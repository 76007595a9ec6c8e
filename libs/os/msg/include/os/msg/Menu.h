#pragma once
// Menus: items with identifiers, texts, states and pop-up submenus, a window's menu bar and its
// system menu. They live in the process; no display of this platform draws them, so a menu reaches
// its window's procedure only as the messages the program sends (wm::command, wm::initMenuPopup).
#include <cstdint>
#include <string>
#include <string_view>

#include "os/msg/Message.h"

namespace os::msg {

class MenuHandle {
public:
    constexpr MenuHandle() = default;
    constexpr explicit MenuHandle(std::uintptr_t value) : value_(value) {}
    constexpr std::uintptr_t value() const { return value_; }
    constexpr explicit operator bool() const { return value_ != 0; }
    friend constexpr bool operator==(MenuHandle, MenuHandle) = default;

private:
    std::uintptr_t value_ = 0;
};

// Item flags and states, with their Windows numbers.
namespace mf {
inline constexpr std::uint32_t enabled = 0x0, grayed = 0x1, disabled = 0x2, checked = 0x8, popup = 0x10,
                               separator = 0x800, byCommand = 0x0, byPosition = 0x400;
}
// The answer of menuState for an item that does not exist.
inline constexpr std::uint32_t noMenuItem = 0xFFFFFFFF;

MenuHandle createMenu();
// Destroys the menu and its submenus; false for a handle that names none.
bool destroyMenu(MenuHandle menu);
bool isMenu(MenuHandle menu);
// Appends an item: with mf::popup `idOrMenu` is the submenu's handle value, otherwise the identifier.
bool appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t idOrMenu, std::string_view text);
int menuItemCount(MenuHandle menu);  // -1 for an invalid menu
// The identifier of the item at `position`; -1 for a submenu, a separator or no item.
std::int32_t menuItemId(MenuHandle menu, int position);
// The item's flags (mf::), by position or by identifier (searched in submenus too).
std::uint32_t menuState(MenuHandle menu, std::uint32_t item, std::uint32_t byFlag);
MenuHandle subMenu(MenuHandle menu, int position);
std::string menuItemText(MenuHandle menu, int position);
// Sets mf::grayed/mf::disabled of the item; answers its previous state, or noMenuItem.
std::uint32_t enableMenuItem(MenuHandle menu, std::uint32_t item, std::uint32_t flags);

// A window's menu bar (null: none).
bool setMenu(WindowHandle window, MenuHandle menu);
MenuHandle windowMenu(WindowHandle window);
// The window's system menu, made on first use and destroyed with the window.
MenuHandle systemMenu(WindowHandle window);

}  // namespace os::msg
