#include "vt/uia/Shell.h"

#include "os/sys/DesktopOpener.h"

namespace VT::UIA {

bool openWithShell(const char* text) { return text != nullptr && os::sys::openWithDesktop(text); }

}  // namespace VT::UIA
