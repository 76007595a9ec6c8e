// The common procedure of the framework's window classes. No framework window routes its messages
// into events yet, so what a class leaves alone gets the message core's default processing.
#include "common/WindowClasses.h"

namespace VT::UIA::DETAIL {

os::msg::LResult commonWindowProc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                                  os::msg::LParam lParam)
{
    return os::msg::defWindowProc(window, message, wParam, lParam);
}

}  // namespace VT::UIA::DETAIL
