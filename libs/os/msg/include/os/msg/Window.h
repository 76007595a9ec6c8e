#pragma once
// Window classes, windows and their procedures. A window belongs to the thread that created it:
// that thread's queue receives its posted messages, timers and paint requests, and its procedure
// runs only there. These windows live in the process; a display backend gives some of them a
// visible counterpart.
#include <cstdint>
#include <string>
#include <string_view>

#include "os/msg/Cursor.h"
#include "os/msg/Message.h"

namespace os::msg {

using WindowProc = LResult (*)(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Class styles a display backend honours.
namespace cs {
inline constexpr std::uint32_t dblClks = 0x0008;  // two quick presses give a double-click message
inline constexpr std::uint32_t ownDc = 0x0020;    // every window of the class keeps one drawing context
}  // namespace cs

// What a class gives its windows. A display backend reads the style, icon and cursor of a
// window's class (classInfo) when it makes the window's visible counterpart.
struct WindowClass {
    std::string name;  // unique in the process, compared without regard to ASCII case
    WindowProc proc = nullptr;
    const void* instance = nullptr;  // the module (os::res::ModuleHandle) it belongs to
    std::uint32_t style = 0;         // cs:: bits
    IconHandle icon{};               // null: none
    CursorHandle cursor{};           // shown over the client area; null: none
};

// The class atom, or 0 with lastError() classAlreadyExists or invalidParameter (no name or no procedure).
std::uint16_t registerClass(const WindowClass& windowClass);
// The registration of the class named `name` (as registered, name included); false with
// lastError() classDoesNotExist.
bool classInfo(std::string_view name, WindowClass& out);
// False with lastError() classDoesNotExist, or classHasWindows while a window of the class exists.
bool unregisterClass(std::string_view name);
bool unregisterClass(std::uint16_t atom);

// The parent that makes a message-only window.
inline constexpr WindowHandle messageOnlyParent{static_cast<std::uintptr_t>(-3)};

struct CreateWindowArgs {
    std::uint32_t exStyle = 0;
    std::string_view className{};  // or, when empty, the class named by classAtom
    std::uint16_t classAtom = 0;
    std::string_view title{};
    std::uint32_t style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    WindowHandle parent{};           // null, messageOnlyParent, or a window of the calling thread
    std::uintptr_t menu = 0;         // a child window's identifier
    const void* instance = nullptr;  // the module (os::res::ModuleHandle) it belongs to
    void* param = nullptr;
};

// Creates a window of the calling thread. Before this returns, its procedure receives wm::ncCreate
// and then wm::create, each with lParam pointing to `args`; ncCreate answering 0 or create
// answering -1 fails the creation, and the window is destroyed again (wm::ncDestroy, with
// wm::destroy first when create ran). Null with lastError() on failure.
WindowHandle createWindow(const CreateWindowArgs& args);

// Sends wm::destroy, destroys the children, sends wm::ncDestroy; then the window's timers, queued
// messages and update region are dropped and its handle is invalid. Only the owning thread may
// destroy a window (accessDenied otherwise).
bool destroyWindow(WindowHandle window);

bool isWindow(WindowHandle window);

// What a window does with a message its procedure leaves alone: wm::ncCreate and
// wm::deviceChange answer 1, wm::close destroys the window, wm::paint validates it, wm::setCursor
// over the client area shows the class's cursor; others answer 0.
LResult defWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Calls the window's procedure and answers its result. On the owning thread the call is direct;
// from another thread it is queued ahead of every posted message and the caller waits (through
// os::Clock), serving messages sent to its own thread meanwhile. 0 with lastError()
// invalidWindowHandle for a window that does not exist or is destroyed before it is served.
LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// The pointer-sized value a window keeps for its owner; 0 for an invalid window.
std::intptr_t windowUserData(WindowHandle window);
// Answers the previous value.
std::intptr_t setWindowUserData(WindowHandle window, std::intptr_t value);

WindowProc windowProc(WindowHandle window);
// Replaces the procedure (owning thread only) and answers the previous one, or null on failure.
WindowProc setWindowProc(WindowHandle window, WindowProc proc);

std::string windowTitle(WindowHandle window);
bool setWindowTitle(WindowHandle window, std::string_view title);
std::string windowClassName(WindowHandle window);
std::uint32_t windowStyle(WindowHandle window);
WindowHandle parentWindow(WindowHandle window);
// Makes `parent` (a window of the calling thread, or null) the window's parent and answers the
// previous one (null when it had none); a window with a surface is shown inside the parent's
// (Display::setParent). Null with lastError() for a window or parent the calling thread does not
// own, and invalidParameter for a parent that is the window itself or lies below it.
WindowHandle setParent(WindowHandle window, WindowHandle parent);
// The child of `parent` whose identifier (CreateWindowArgs::menu) is `id`, or null.
WindowHandle childWindow(WindowHandle parent, std::uintptr_t id);
// The id of the owning thread, or 0 for an invalid window.
std::uint32_t windowThreadId(WindowHandle window);

}  // namespace os::msg
