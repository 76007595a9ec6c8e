#pragma once
// The atoms the display uses, interned in one round trip.
#include <X11/Xlib.h>

namespace os::x11 {

#define OS_X11_ATOMS(X)                                                                                      \
    X(WM_PROTOCOLS)                                                                                          \
    X(WM_DELETE_WINDOW)                                                                                      \
    X(WM_STATE)                                                                                              \
    X(WM_CHANGE_STATE)                                                                                       \
    X(UTF8_STRING)                                                                                           \
    X(_NET_WM_NAME)                                                                                          \
    X(_NET_WM_ICON)                                                                                          \
    X(_NET_WM_PID)                                                                                           \
    X(_NET_WM_PING)                                                                                          \
    X(_NET_WM_STATE)                                                                                         \
    X(_NET_WM_STATE_MAXIMIZED_VERT)                                                                          \
    X(_NET_WM_STATE_MAXIMIZED_HORZ)                                                                          \
    X(_NET_WM_STATE_HIDDEN)                                                                                  \
    X(_NET_WM_STATE_FULLSCREEN)                                                                              \
    X(_NET_WM_STATE_SKIP_TASKBAR)                                                                            \
    X(_NET_WM_WINDOW_TYPE)                                                                                   \
    X(_NET_WM_WINDOW_TYPE_NORMAL)                                                                            \
    X(_NET_WM_WINDOW_TYPE_DIALOG)                                                                            \
    X(_NET_ACTIVE_WINDOW)                                                                                    \
    X(_NET_CLIENT_LIST_STACKING)                                                                             \
    X(_NET_SUPPORTING_WM_CHECK)                                                                              \
    X(_NET_FRAME_EXTENTS)                                                                                    \
    X(_NET_WORKAREA)                                                                                         \
    X(_NET_CURRENT_DESKTOP)                                                                                  \
    X(_MOTIF_WM_HINTS)                                                                                       \
    X(_INSTANCE_COPY_DATA)                                                                                   \
    X(_INSTANCE_COPY_DATA_REPLY)

struct Atoms {
#define OS_X11_ATOM_FIELD(name) Atom name;
    OS_X11_ATOMS(OS_X11_ATOM_FIELD)
#undef OS_X11_ATOM_FIELD
};

// False when the server refused.
bool internAtoms(::Display* dpy, Atoms& out);

}  // namespace os::x11
