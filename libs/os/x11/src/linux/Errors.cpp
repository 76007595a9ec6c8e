#include "Errors.h"

#include <mutex>

namespace os::x11 {
namespace {

thread_local ErrorTrap* tTrap = nullptr;

// The default handler prints and exits; whatever the connection still delivers is judged by the
// per-display exit handler.
int onConnectionError(::Display*) { return 0; }

}  // namespace

int onProtocolError(::Display* dpy, XErrorEvent*)
{
    for (ErrorTrap* t = tTrap; t; t = t->outer_) {
        if (t->dpy_ == dpy) {
            ++t->errors_;
            break;
        }
    }
    return 0;
}

void installErrorHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Alerts and tests open connections of their own on other threads.
        XInitThreads();
        XSetErrorHandler(&onProtocolError);
        XSetIOErrorHandler(&onConnectionError);
    });
}

ErrorTrap::ErrorTrap(::Display* dpy) : dpy_(dpy), outer_(tTrap) { tTrap = this; }

ErrorTrap::~ErrorTrap() { tTrap = outer_; }

bool ErrorTrap::failed()
{
    XSync(dpy_, False);
    return errors_ != 0;
}

}  // namespace os::x11
