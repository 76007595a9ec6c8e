#pragma once
// Protocol errors never end the process: they are counted while a trap is set and dropped otherwise.
// A lost connection calls the handler its display registered instead of exiting.
#include <X11/Xlib.h>

namespace os::x11 {

// Installs the process-wide handlers once.
void installErrorHandlers();

// Counts the errors of `dpy` from its construction to failed() (which syncs first).
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* dpy);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool failed();

private:
    ::Display* dpy_;
    ErrorTrap* outer_;
    int errors_ = 0;
    friend int onProtocolError(::Display*, XErrorEvent*);
};

int onProtocolError(::Display* dpy, XErrorEvent* error);

}  // namespace os::x11
