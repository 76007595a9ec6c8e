// Where surfaces are: their normal place, full screen, surfaces inside others, the stacking order.
#include <X11/Xatom.h>

#include <algorithm>

#include "Errors.h"
#include "X11Display.h"
#include "os/msg/Window.h"

namespace os::x11 {

bool X11Display::normalClient(msg::WindowHandle window, msg::Rect& out)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    if (!s->maximized && !s->minimized && !s->fullScreen) {
        return clientOnScreen(window, out);
    }
    out = s->restore;
    return true;
}

bool X11Display::setNormalClient(msg::WindowHandle window, const msg::Rect& client)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    if (!s->maximized && !s->minimized && !s->fullScreen) {
        return setClientOnScreen(window, client, true, true);
    }
    const int w = std::max(1, client.right - client.left), h = std::max(1, client.bottom - client.top);
    s->restore = msg::Rect{client.left, client.top, client.left + w, client.top + h};
    return true;
}

bool X11Display::setFullScreen(msg::WindowHandle window, bool on, const msg::Rect& monitor)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    if (on && !s->fullScreen) {
        clientOnScreen(window, s->restore);
    }
    s->fullScreen = on;
    // The fixed size would keep the window from covering the monitor.
    applySizeHints(*s);
    if (windowManagerRunning()) {
        if (s->mapped) {
            setNetWmState(*s, on, atoms_._NET_WM_STATE_FULLSCREEN, None);
        } else if (on) {
            // Before mapping, the window manager reads the state from the property.
            const Atom state = atoms_._NET_WM_STATE_FULLSCREEN;
            XChangeProperty(dpy_, s->xid, atoms_._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&state), 1);
        } else {
            XDeleteProperty(dpy_, s->xid, atoms_._NET_WM_STATE);
        }
    }
    if (on) {
        setClientOnScreen(window, monitor, true, true);
        XRaiseWindow(dpy_, s->xid);
    }
    settle();
    return true;
}

bool X11Display::setParent(msg::WindowHandle window, msg::WindowHandle parent)
{
    Surface* s = find(window);
    Surface* p = parent ? find(parent) : nullptr;
    if (!s || lost_ || (parent && !p) || p == s) {
        return false;
    }
    msg::Rect now;
    if (!clientOnScreen(window, now)) {
        return false;
    }
    const ::Window to = p ? p->xid : root_;
    int x = now.left, y = now.top;
    ::Window child = 0;
    XTranslateCoordinates(dpy_, root_, to, now.left, now.top, &x, &y, &child);
    ErrorTrap trap(dpy_);
    XReparentWindow(dpy_, s->xid, to, x, y);
    if (trap.failed()) {
        return false;
    }
    s->parentXid = p ? p->xid : 0;
    settle();
    return true;
}

int X11Display::windowsAbove(msg::WindowHandle window)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return -1;
    }
    // The top-level ancestor of the surface: its own window, or the frame a window manager put around it.
    ::Window top = s->xid;
    for (;;) {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy_, top, &rootReturn, &parent, &children, &count)) {
            return -1;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root_ || parent == 0) {
            break;
        }
        top = parent;
    }
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, root_, &rootReturn, &parent, &children, &count)) {
        return -1;
    }
    // Children come bottom first: every viewable one after ours lies above it.
    int above = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == top) {
            above = 0;
        } else if (above >= 0) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable) {
                ++above;
            }
        }
    }
    if (children) {
        XFree(children);
    }
    settle();
    return above;
}

}  // namespace os::x11
