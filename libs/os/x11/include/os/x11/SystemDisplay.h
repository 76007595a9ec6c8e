#pragma once
// The real desktop: an X11 connection behind os::msg::Display, and the self-drawn alert box.
#include <memory>
#include <string>

#include "os/msg/Clipboard.h"
#include "os/msg/Display.h"
#include "os/msg/DragDrop.h"

namespace os::x11 {

// Connects the calling thread (the UI thread) to the X display `name` (the DISPLAY variable when
// empty). Null when there is no such display. The connection's input reaches the thread's message
// loop; it ends with the object.
std::unique_ptr<msg::Display> connect(const std::string& name = {});

// True when the display reports its connection lost; the thread's message queue has then failed
// (getMessage answers -1, lastError() deviceNotConnected).
bool connectionLost(msg::Display& display);

// Connects to DISPLAY and installs the connection as the process's display and the alert box as
// the process's alert backend; answers whether a real display is now in use. Without a display the
// process stays headless: alerts print to standard error and answer their default button.
bool openSystemDisplay();
// Undoes openSystemDisplay.
void closeSystemDisplay();

// The clipboard (the CLIPBOARD selection) and drag and drop (XDND) of a connection, null for a
// display that is no X11 connection. openSystemDisplay installs those of its connection.
msg::Clipboard* clipboardOf(msg::Display& display);
msg::DragDrop* dragDropOf(msg::Display& display);

// The alert backend alone (for a process that opens no windows): each alert opens its own
// connection to DISPLAY for as long as it is shown.
void installAlertBox();

}  // namespace os::x11
