// Surfaces: top-level X windows for windows of the message core.
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <errno.h>

#include "Errors.h"
#include "X11Display.h"
#include "os/msg/Window.h"

namespace os::x11 {
namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask | PropertyChangeMask;

unsigned long pixelOf(Visual* visual, std::uint32_t rgb)
{
    auto place = [](unsigned long mask, unsigned int value) {
        if (mask == 0) {
            return 0ul;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        int bits = 0;
        while (((mask >> (shift + bits)) & 1) != 0) {
            ++bits;
        }
        const unsigned long v =
            bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
        return (v << shift) & mask;
    };
    return place(visual->red_mask, (rgb >> 16) & 0xFF) | place(visual->green_mask, (rgb >> 8) & 0xFF) |
           place(visual->blue_mask, rgb & 0xFF);
}

void setUtf8Property(::Display* dpy, ::Window w, Atom property, Atom utf8, std::string_view text)
{
    XChangeProperty(dpy, w, property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

std::string programName()
{
    return program_invocation_short_name ? program_invocation_short_name : "program";
}

}  // namespace

bool X11Display::windowManagerRunning()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool running = false;
    if (XGetWindowProperty(dpy_, root_, atoms_._NET_SUPPORTING_WM_CHECK, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        running = type == XA_WINDOW && count == 1 && *reinterpret_cast<::Window*>(data) != 0;
    }
    if (data) {
        XFree(data);
    }
    return running;
}

bool X11Display::createSurface(msg::WindowHandle window, const msg::SurfaceSpec& spec)
{
    if (!onOwnThread() || lost_ || !msg::isWindow(window) || find(window)) {
        return false;
    }
    auto s = std::make_unique<Surface>();
    s->handle = window;
    s->spec = spec;
    msg::WindowClass cls;
    s->doubleClicks =
        msg::classInfo(msg::windowClassName(window), cls) && (cls.style & msg::cs::dblClks) != 0;
    s->width = std::max(1, spec.client.right - spec.client.left);
    s->height = std::max(1, spec.client.bottom - spec.client.top);
    s->visual = DefaultVisual(dpy_, screen_);
    s->depth = DefaultDepth(dpy_, screen_);
    XVisualInfo argb{};
    if (spec.layered && XMatchVisualInfo(dpy_, screen_, 32, TrueColor, &argb)) {
        s->visual = argb.visual;
        s->depth = 32;
        s->colormap = XCreateColormap(dpy_, root_, argb.visual, AllocNone);
    }

    int x = spec.client.left;
    int y = spec.client.top;
    if (!spec.positionGiven) {
        const msg::Rect work = workArea();
        x = work.left + std::max(0, (work.right - work.left - s->width) / 2);
        y = work.top + std::max(0, (work.bottom - work.top - s->height) / 2);
    }

    XSetWindowAttributes attrs{};
    attrs.background_pixel = pixelOf(s->visual, spec.background);
    attrs.border_pixel = 0;
    attrs.event_mask = kEventMask;
    attrs.bit_gravity = NorthWestGravity;
    attrs.colormap = s->colormap ? s->colormap : DefaultColormap(dpy_, screen_);
    s->xid = XCreateWindow(dpy_, root_, x, y, static_cast<unsigned>(s->width),
                           static_cast<unsigned>(s->height), 0, s->depth, InputOutput, s->visual,
                           CWBackPixel | CWBorderPixel | CWEventMask | CWBitGravity | CWColormap, &attrs);
    if (!s->xid) {
        return false;
    }

    std::string name = programName();
    std::string className = name;
    if (!className.empty()) {
        className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    }
    XClassHint classHint{name.data(), className.data()};
    XSetClassHint(dpy_, s->xid, &classHint);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(dpy_, s->xid, &hints);
    Atom protocols[] = {atoms_.WM_DELETE_WINDOW, atoms_._NET_WM_PING};
    XSetWMProtocols(dpy_, s->xid, protocols, 2);
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(dpy_, s->xid, atoms_._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(dpy_, s->xid, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
    }
    const Atom type = spec.toolWindow ? atoms_._NET_WM_WINDOW_TYPE_DIALOG : atoms_._NET_WM_WINDOW_TYPE_NORMAL;
    XChangeProperty(dpy_, s->xid, atoms_._NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    if (spec.frameless) {
        // Motif hints: flags (decorations given), functions, decorations (none), input mode, status.
        const long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(dpy_, s->xid, atoms_._MOTIF_WM_HINTS, atoms_._MOTIF_WM_HINTS, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
    }
    if (spec.toolWindow) {
        const Atom skip = atoms_._NET_WM_STATE_SKIP_TASKBAR;
        XChangeProperty(dpy_, s->xid, atoms_._NET_WM_STATE, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&skip), 1);
    }
    s->restore = msg::Rect{x, y, x + s->width, y + s->height};
    applySizeHints(*s);

    if (im_) {
        s->ic = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, s->xid,
                          XNFocusWindow, s->xid, nullptr);
        if (s->ic) {
            long filter = 0;
            XGetICValues(s->ic, XNFilterEvents, &filter, nullptr);
            if (filter & ~kEventMask) {
                XSelectInput(dpy_, s->xid, kEventMask | filter);
            }
        }
    }
    s->gc = XCreateGC(dpy_, s->xid, 0, nullptr);

    Surface* raw = s.get();
    byXid_[s->xid] = raw;
    surfaces_[window.value()] = std::move(s);
    setTitle(window, spec.title);
    msg::setClientSize(window, raw->width, raw->height);
    settle();
    return true;
}

void X11Display::applySizeHints(Surface& s)
{
    XSizeHints* size = XAllocSizeHints();
    size->flags = PWinGravity;
    size->win_gravity = StaticGravity;
    if (s.spec.positionGiven) {
        size->flags |= USPosition | PPosition;
        size->x = s.restore.left;
        size->y = s.restore.top;
    }
    if (s.spec.fixedSize && !s.fullScreen) {
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = s.width;
        size->min_height = size->max_height = s.height;
    } else if (!s.fullScreen) {
        // A resizable window says how far it may be sized; the hints hold the client area.
        const msg::FrameExtents f = s.spec.frameless ? msg::FrameExtents{} : extents_;
        const msg::Rect scr = screen();
        const msg::Point framing{f.left + f.right, f.top + f.bottom};
        const msg::Point largest{scr.right - scr.left + framing.x, scr.bottom - scr.top + framing.y};
        msg::MinMaxInfo info{{}, largest, {-f.left, -f.top}, {1 + framing.x, 1 + framing.y}, largest};
        msg::sendMessage(s.handle, msg::wm::getMinMaxInfo, 0, reinterpret_cast<msg::LParam>(&info));
        if (info.minTrackSize.x > 1 + framing.x || info.minTrackSize.y > 1 + framing.y) {
            size->flags |= PMinSize;
            size->min_width = std::max(1, info.minTrackSize.x - framing.x);
            size->min_height = std::max(1, info.minTrackSize.y - framing.y);
        }
        if (info.maxTrackSize.x < largest.x || info.maxTrackSize.y < largest.y) {
            size->flags |= PMaxSize;
            size->max_width = std::max(1, info.maxTrackSize.x - framing.x);
            size->max_height = std::max(1, info.maxTrackSize.y - framing.y);
        }
    }
    XSetWMNormalHints(dpy_, s.xid, size);
    XFree(size);
}

void X11Display::destroySurface(msg::WindowHandle window)
{
    Surface* s = find(window);
    if (!s) {
        return;
    }
    if (capture_ == window) {
        if (!lost_) {
            XUngrabPointer(dpy_, CurrentTime);
        }
        capture_ = {};
    }
    if (focus_ == window) {
        focus_ = {};
    }
    // Also after a lost connection: the client side of each resource is freed either way.
    dropShm(*s);
    if (s->ic) {
        XDestroyIC(s->ic);
    }
    XFreeGC(dpy_, s->gc);
    XDestroyWindow(dpy_, s->xid);
    if (s->colormap) {
        XFreeColormap(dpy_, s->colormap);
    }
    byXid_.erase(s->xid);
    surfaces_.erase(window.value());
    settle();
}

bool X11Display::hasSurface(msg::WindowHandle window) { return find(window) != nullptr; }

bool X11Display::setTitle(msg::WindowHandle window, std::string_view title)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    s->spec.title = std::string(title);
    setUtf8Property(dpy_, s->xid, atoms_._NET_WM_NAME, atoms_.UTF8_STRING, title);
    // Older window managers read WM_NAME; a UTF-8 value there is understood by all current ones.
    setUtf8Property(dpy_, s->xid, XA_WM_NAME, atoms_.UTF8_STRING, title);
    settle();
    return true;
}

bool X11Display::setIcons(msg::WindowHandle window, std::span<const msg::IconImage> icons)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    // Format 32 properties travel as longs, whatever their width.
    std::vector<long> data;
    for (const msg::IconImage& icon : icons) {
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.pixels.size() !=
                static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height)) {
            continue;
        }
        data.push_back(icon.width);
        data.push_back(icon.height);
        for (std::uint32_t p : icon.pixels) {
            data.push_back(static_cast<long>(p));
        }
    }
    if (data.empty()) {
        XDeleteProperty(dpy_, s->xid, atoms_._NET_WM_ICON);
    } else {
        XChangeProperty(dpy_, s->xid, atoms_._NET_WM_ICON, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
    settle();
    return true;
}

void X11Display::setNetWmState(Surface& s, bool add, Atom first, Atom second)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = s.xid;
    ev.xclient.message_type = atoms_._NET_WM_STATE;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = add ? 1 : 0;
    ev.xclient.data.l[1] = static_cast<long>(first);
    ev.xclient.data.l[2] = static_cast<long>(second);
    ev.xclient.data.l[3] = 1;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

bool X11Display::show(msg::WindowHandle window, msg::Show how)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    const bool wm = windowManagerRunning();
    const auto sendSize = [&](msg::WParam kind) {
        postInput(*s, msg::wm::size, kind,
                  static_cast<msg::LParam>((static_cast<std::uint32_t>(s->height) << 16) |
                                           static_cast<std::uint16_t>(s->width)),
                  0, 0);
    };
    switch (how) {
    case msg::Show::hide:
        XWithdrawWindow(dpy_, s->xid, screen_);
        s->visible = false;
        break;
    case msg::Show::showNoActivate:
    case msg::Show::show:
        applySizeHints(*s);  // the window's limits as it gives them now
        if (!s->minimized || !wm) {
            if (how == msg::Show::show) {
                XMapRaised(dpy_, s->xid);
                s->focusOnMap = true;
            } else {
                XMapWindow(dpy_, s->xid);
            }
        }
        s->visible = true;
        if (s->minimized && !wm) {
            s->minimized = false;
            sendSize(s->maximized ? msg::sizeKind::maximized : msg::sizeKind::restored);
        }
        break;
    case msg::Show::minimize:
        if (!s->minimized && !s->maximized && !s->fullScreen) {
            clientOnScreen(window, s->restore);
        }
        s->visible = true;
        if (wm) {
            if (!s->mapped) {
                XMapWindow(dpy_, s->xid);
            }
            XIconifyWindow(dpy_, s->xid, screen_);
        } else if (!s->minimized) {
            XUnmapWindow(dpy_, s->xid);
            s->minimized = true;
            sendSize(msg::sizeKind::minimized);
        }
        break;
    case msg::Show::maximize:
        s->visible = true;
        if (wm) {
            if (!s->minimized && !s->maximized && !s->fullScreen) {
                clientOnScreen(window, s->restore);
            }
            setNetWmState(*s, true, atoms_._NET_WM_STATE_MAXIMIZED_VERT, atoms_._NET_WM_STATE_MAXIMIZED_HORZ);
            XMapRaised(dpy_, s->xid);
        } else {
            if (!s->maximized) {
                clientOnScreen(window, s->restore);
            }
            const msg::Rect work = workArea();
            s->maximized = true;
            s->minimized = false;
            s->width = work.right - work.left;
            s->height = work.bottom - work.top;
            XMoveResizeWindow(dpy_, s->xid, work.left, work.top, static_cast<unsigned>(s->width),
                              static_cast<unsigned>(s->height));
            XMapRaised(dpy_, s->xid);
            msg::setClientSize(window, s->width, s->height);
            sendSize(msg::sizeKind::maximized);
        }
        s->focusOnMap = true;
        break;
    case msg::Show::restore:
        s->visible = true;
        if (wm) {
            if (s->maximized) {
                setNetWmState(*s, false, atoms_._NET_WM_STATE_MAXIMIZED_VERT,
                              atoms_._NET_WM_STATE_MAXIMIZED_HORZ);
                // Back to the normal place the program knows, which it may have changed meanwhile.
                XMoveResizeWindow(dpy_, s->xid, s->restore.left, s->restore.top,
                                  static_cast<unsigned>(s->restore.right - s->restore.left),
                                  static_cast<unsigned>(s->restore.bottom - s->restore.top));
            }
            XMapRaised(dpy_, s->xid);
        } else {
            const bool changed = s->minimized || s->maximized;
            if (s->maximized) {
                s->width = s->restore.right - s->restore.left;
                s->height = s->restore.bottom - s->restore.top;
                XMoveResizeWindow(dpy_, s->xid, s->restore.left, s->restore.top,
                                  static_cast<unsigned>(s->width), static_cast<unsigned>(s->height));
                msg::setClientSize(window, s->width, s->height);
            }
            s->minimized = s->maximized = false;
            XMapRaised(dpy_, s->xid);
            if (changed) {
                sendSize(msg::sizeKind::restored);
            }
        }
        s->focusOnMap = true;
        break;
    }
    settle();
    return true;
}

msg::SurfaceState X11Display::state(msg::WindowHandle window)
{
    Surface* s = find(window);
    return s ? msg::SurfaceState{s->visible, s->minimized, s->maximized} : msg::SurfaceState{};
}

void X11Display::readWindowState(Surface& s)
{
    bool minimized = false;
    bool maximized = false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, s.xid, atoms_.WM_STATE, 0, 2, False, atoms_.WM_STATE, &type, &format, &count,
                           &after, &data) == Success &&
        data && count >= 1 && format == 32) {
        minimized = reinterpret_cast<long*>(data)[0] == IconicState;
    }
    if (data) {
        XFree(data);
        data = nullptr;
    }
    if (XGetWindowProperty(dpy_, s.xid, atoms_._NET_WM_STATE, 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* states = reinterpret_cast<Atom*>(data);
        int both = 0;
        for (unsigned long i = 0; i < count; ++i) {
            both += states[i] == atoms_._NET_WM_STATE_MAXIMIZED_VERT ||
                    states[i] == atoms_._NET_WM_STATE_MAXIMIZED_HORZ;
            minimized = minimized || states[i] == atoms_._NET_WM_STATE_HIDDEN;
        }
        maximized = both == 2;
    }
    if (data) {
        XFree(data);
    }
    if (minimized == s.minimized && maximized == s.maximized) {
        return;
    }
    s.minimized = minimized;
    s.maximized = maximized;
    const msg::WParam kind = minimized ? msg::sizeKind::minimized
                                       : (maximized ? msg::sizeKind::maximized : msg::sizeKind::restored);
    postInput(s, msg::wm::size, kind,
              static_cast<msg::LParam>((static_cast<std::uint32_t>(s.height) << 16) |
                                       static_cast<std::uint16_t>(s.width)),
              0, 0);
}

bool X11Display::raise(msg::WindowHandle window, bool activate)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    XRaiseWindow(dpy_, s->xid);
    if (activate) {
        setFocus(window);
    }
    settle();
    return true;
}

bool X11Display::setFocus(msg::WindowHandle window)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    if (windowManagerRunning()) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = s->xid;
        ev.xclient.message_type = atoms_._NET_ACTIVE_WINDOW;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;  // from an application
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
    if (s->mapped) {
        ErrorTrap trap(dpy_);
        XSetInputFocus(dpy_, s->xid, RevertToParent, CurrentTime);
        trap.failed();
    } else {
        s->focusOnMap = true;
    }
    settle();
    return true;
}

msg::WindowHandle X11Display::focus() { return onOwnThread() ? focus_ : msg::WindowHandle{}; }

bool X11Display::clientOnScreen(msg::WindowHandle window, msg::Rect& out)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    int x = 0, y = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(dpy_, s->xid, root_, 0, 0, &x, &y, &child)) {
        return false;
    }
    out = msg::Rect{x, y, x + s->width, y + s->height};
    settle();
    return true;
}

bool X11Display::setClientOnScreen(msg::WindowHandle window, const msg::Rect& client, bool move, bool resize)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    const int w = std::max(1, client.right - client.left);
    const int h = std::max(1, client.bottom - client.top);
    const bool sizeChanges = resize && (w != s->width || h != s->height);
    if (move && !s->maximized && !s->minimized && !s->fullScreen) {
        s->restore = msg::Rect{client.left, client.top, client.left + w, client.top + h};
    }
    if (sizeChanges && s->spec.fixedSize) {
        s->width = w;
        s->height = h;
        applySizeHints(*s);
    }
    // A surface shown inside another is placed in that one's client area.
    int x = client.left, y = client.top;
    if (s->parentXid) {
        ::Window child = 0;
        XTranslateCoordinates(dpy_, root_, s->parentXid, client.left, client.top, &x, &y, &child);
    }
    if (move && resize) {
        XMoveResizeWindow(dpy_, s->xid, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    } else if (move) {
        XMoveWindow(dpy_, s->xid, x, y);
    } else if (resize) {
        XResizeWindow(dpy_, s->xid, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    // Without a window manager the server does as asked: the new size holds at once, as the window's
    // procedure expects to hear before the call returns.
    if (sizeChanges && !windowManagerRunning()) {
        s->width = w;
        s->height = h;
        msg::setClientSize(window, w, h);
        settle();
        msg::sendMessage(
            window, msg::wm::size, s->maximized ? msg::sizeKind::maximized : msg::sizeKind::restored,
            static_cast<msg::LParam>((static_cast<std::uint32_t>(h) << 16) | static_cast<std::uint16_t>(w)));
        return true;
    }
    settle();
    return true;
}

msg::FrameExtents X11Display::frameExtents(msg::WindowHandle window, bool frameless)
{
    if (!onOwnThread() || lost_ || !windowManagerRunning()) {
        return {};
    }
    Surface* s = find(window);
    if (s) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, s->xid, atoms_._NET_FRAME_EXTENTS, 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data && count == 4 && format == 32) {
            const auto* v = reinterpret_cast<long*>(data);
            extents_ = msg::FrameExtents{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[2]),
                                         static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[3])};
            XFree(data);
            settle();
            return s->spec.frameless ? msg::FrameExtents{} : extents_;
        }
        if (data) {
            XFree(data);
        }
    }
    settle();
    return frameless ? msg::FrameExtents{} : extents_;
}

bool X11Display::setCapture(msg::WindowHandle window)
{
    Surface* s = find(window);
    if (!s || lost_) {
        return false;
    }
    const msg::WindowHandle previous = capture_;
    XGrabPointer(dpy_, s->xid, False,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    capture_ = window;
    settle();
    if (previous && previous != window) {
        msg::sendMessage(previous, msg::wm::captureChanged, 0, static_cast<msg::LParam>(window.value()));
    }
    return true;
}

bool X11Display::releaseCapture()
{
    if (!onOwnThread()) {
        return false;
    }
    const msg::WindowHandle previous = capture_;
    capture_ = {};
    if (!lost_) {
        XUngrabPointer(dpy_, CurrentTime);
    }
    if (Surface* s = find(previous); s && !lost_ && s->pointerInside) {
        // The leave that the capture held back.
        ::Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (XQueryPointer(dpy_, s->xid, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) &&
            (wx < 0 || wy < 0 || wx >= s->width || wy >= s->height)) {
            s->pointerInside = false;
            postInput(*s, msg::wm::mouseLeave, 0, 0, rx, ry);
        }
    }
    settle();
    if (previous) {
        msg::sendMessage(previous, msg::wm::captureChanged, 0, 0);
    }
    return true;
}

msg::WindowHandle X11Display::capture() { return onOwnThread() ? capture_ : msg::WindowHandle{}; }

Cursor X11Display::cursorFor(msg::PointerShape shape)
{
    if (shape == msg::PointerShape::hidden) {
        if (!blank_) {
            static const char bits[1] = {0};
            Pixmap p = XCreateBitmapFromData(dpy_, root_, bits, 1, 1);
            XColor black{};
            blank_ = XCreatePixmapCursor(dpy_, p, p, &black, &black, 0, 0);
            XFreePixmap(dpy_, p);
        }
        return blank_;
    }
    const int key = static_cast<int>(shape);
    if (auto it = cursors_.find(key); it != cursors_.end()) {
        return it->second;
    }
    unsigned int glyph = XC_left_ptr;
    switch (shape) {
    case msg::PointerShape::ibeam:
        glyph = XC_xterm;
        break;
    case msg::PointerShape::wait:
        glyph = XC_watch;
        break;
    case msg::PointerShape::cross:
        glyph = XC_crosshair;
        break;
    case msg::PointerShape::hand:
        glyph = XC_hand2;
        break;
    case msg::PointerShape::sizeAll:
        glyph = XC_fleur;
        break;
    case msg::PointerShape::sizeWE:
        glyph = XC_sb_h_double_arrow;
        break;
    case msg::PointerShape::sizeNS:
        glyph = XC_sb_v_double_arrow;
        break;
    case msg::PointerShape::sizeNWSE:
        glyph = XC_bottom_right_corner;
        break;
    case msg::PointerShape::sizeNESW:
        glyph = XC_bottom_left_corner;
        break;
    case msg::PointerShape::no:
        glyph = XC_X_cursor;
        break;
    default:
        break;
    }
    const Cursor c = XCreateFontCursor(dpy_, glyph);
    cursors_[key] = c;
    return c;
}

void X11Display::showCursor(msg::CursorHandle cursor)
{
    if (!onOwnThread() || lost_) {
        return;
    }
    msg::PointerShape shape = msg::PointerShape::arrow;
    switch (msg::cursorId(cursor)) {
    case 0:
        shape = cursor ? msg::PointerShape::arrow : msg::PointerShape::hidden;
        break;
    case msg::idc::ibeam:
        shape = msg::PointerShape::ibeam;
        break;
    case msg::idc::wait:
    case msg::idc::appStarting:
        shape = msg::PointerShape::wait;
        break;
    case msg::idc::cross:
        shape = msg::PointerShape::cross;
        break;
    case msg::idc::hand:
        shape = msg::PointerShape::hand;
        break;
    case msg::idc::sizeAll:
        shape = msg::PointerShape::sizeAll;
        break;
    case msg::idc::sizeWe:
        shape = msg::PointerShape::sizeWE;
        break;
    case msg::idc::sizeNs:
        shape = msg::PointerShape::sizeNS;
        break;
    case msg::idc::sizeNwse:
        shape = msg::PointerShape::sizeNWSE;
        break;
    case msg::idc::sizeNesw:
        shape = msg::PointerShape::sizeNESW;
        break;
    case msg::idc::no:
        shape = msg::PointerShape::no;
        break;
    default:
        break;
    }
    for (const auto& [value, s] : surfaces_) {
        setCursor(s->handle, shape);
    }
}

void X11Display::setCursor(msg::WindowHandle window, msg::PointerShape shape)
{
    Surface* s = find(window);
    if (!s || lost_ || s->cursor == shape) {
        return;
    }
    s->cursor = shape;
    XDefineCursor(dpy_, s->xid, cursorFor(shape));
    settle();
}

msg::Point X11Display::pointer()
{
    if (!onOwnThread() || lost_) {
        return {};
    }
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    settle();
    return msg::Point{rx, ry};
}

bool X11Display::setPointer(msg::Point screen)
{
    if (!onOwnThread() || lost_) {
        return false;
    }
    XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, screen.x, screen.y);
    settle();
    return true;
}

}  // namespace os::x11
