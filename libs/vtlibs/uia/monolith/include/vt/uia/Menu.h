#pragma once
// Menus as thin wrappers of the platform's menu handles (not owned: the wrapper never destroys
// the menu), and the application's menu bar.
#include <cstdint>

#include "os/msg/Menu.h"

namespace VT::UIA {

class HMenu {
public:
    HMenu() = default;
    explicit HMenu(os::msg::MenuHandle handle) : handle_(handle) {}
    virtual ~HMenu() = default;

    os::msg::MenuHandle getHandle() const { return handle_; }
    void setHandle(os::msg::MenuHandle handle) { handle_ = handle; }
    bool isValid() const { return static_cast<bool>(handle_); }

    // Depth first by position: the menu that holds the item with the identifier, and its position.
    bool find(std::int32_t command, HMenu& menu, int& position) const;

private:
    os::msg::MenuHandle handle_;
};

// The application's menu bar; it starts without a menu.
class HMenuBar : public HMenu {};

}  // namespace VT::UIA
