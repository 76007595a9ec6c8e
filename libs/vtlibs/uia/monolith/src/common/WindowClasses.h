#pragma once
// The framework's window classes and its table of system cursors, both made by the start-up.
#include <cstdint>
#include <string>

#include "os/msg/Cursor.h"
#include "os/msg/Window.h"

namespace VT::UIA::DETAIL {

// The five kinds of framework window, each its own class.
namespace WindowKind {
inline constexpr int Normal = 0;
inline constexpr int Frameless = 1;  // the client area is the whole window, no frame is painted
inline constexpr int Child = 2;
inline constexpr int PlugInChild = 3;
inline constexpr int Overlay = 4;  // never activated by a click
inline constexpr int Count = 5;
}  // namespace WindowKind

// The class name of a kind ("VTNormalWindow" and the module's handle, and so on); an out-of-range
// kind names the normal class.
const std::string& windowClassName(int kind);

// Registers the five classes unless they are registered; on a failure none of this call's classes
// stays registered and the answer is false.
bool registerWindowClasses();
// Unregisters them when they are registered.
void unregisterWindowClasses();
bool windowClassesRegistered();

// The procedure every class ends in: the message router. It answers what a class leaves alone.
os::msg::LResult commonWindowProc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                                  os::msg::LParam lParam);

// The keyboard translation tables (built once per process by the start-up, rebuilt when the layout
// changes).
void buildKeyTables();

// Cursor kinds 0..16 as windows and panes set them; kind 12 is null (no pointer shown). Loaded once
// per process; an out-of-range kind gives the arrow.
inline constexpr int cursorKinds = 17;
void loadCursorTable();
os::msg::CursorHandle cursorOfKind(int kind);

}  // namespace VT::UIA::DETAIL
