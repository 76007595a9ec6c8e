#pragma once
// Asynchronous event targets: a hidden message-only window, made by the framework's start-up,
// turns a posted WM_COMMAND (wParam the event code, lParam the target's key) into that event,
// delivered on the UI thread to the target registered under the key.
#include <cstdint>
#include <map>
#include <mutex>

#include "os/msg/Message.h"
#include "vt/uia/EventTarget.h"

namespace VT::UIA::DETAIL {

// The registered targets and their lock, which is recursive so that a target may register or
// unregister targets from inside its handler.
std::map<std::uint32_t, EventTarget*>& asyncTargetRegistry();
std::recursive_mutex& asyncTargetRegistryLock();

// Delivers `code` to the target of `key` (with a pointer to a one-byte scratch value); an unknown
// key is ignored.
void dispatchAsyncEvent(std::int32_t code, std::uint32_t key);

// Creates the window and its class ("VTAsyncEventTargetWndClass" and an address that differs per
// loaded copy); `skip` creates nothing. Answers true.
bool createAsyncEventWindow(bool skip);
// Destroys the window and unregisters its class, when they exist.
void destroyAsyncEventWindow();

// The window and the thread that made it; null and 0 while there is none.
os::msg::WindowHandle asyncEventWindow();
std::uint32_t asyncEventThread();

}  // namespace VT::UIA::DETAIL
