#pragma once
// The single-instance guard: the first process to ask with an identity becomes the running
// instance; a later one hands its first argument (when it names an existing file or folder) to the
// running one, which receives it as EventCode::OpenPath, brings that process's window to the front
// and is told to stop.
#include "os/msg/Message.h"

namespace VT::UIA {

// True when another instance runs and has been told: the caller ends its start-up. False for the
// first process, without an application object, or with `giveUp` 1 and no argument.
bool forwardToRunningInstance(const char* identity, int giveUp);

namespace DETAIL {
// This process's own marker window, null while it has none.
os::msg::WindowHandle instanceMarkerWindow();
}  // namespace DETAIL

}  // namespace VT::UIA
