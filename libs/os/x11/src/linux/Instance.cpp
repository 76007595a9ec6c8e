// Other processes of the desktop: single-instance markers, copy data and their top-level windows.
// A marker is the owner of a selection named after the identity; copy data travels as a property
// of the sender's reply window, announced to the marker by a client message and answered by one.
#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "Errors.h"
#include "X11Display.h"
#include "os/core/Clock.h"
#include "os/msg/Window.h"

namespace os::x11 {
namespace {

// Larger blocks than this are refused on both sides; a forwarded path is far smaller.
constexpr std::uint32_t kMaxCopyBytes = 1u << 20;
constexpr auto kReplyTimeout = std::chrono::seconds(5);

std::string selectionName(std::string_view identity) { return "_INSTANCE_MARKER:" + std::string(identity); }

long cardinalProperty(::Display* dpy, ::Window w, Atom property, long fallback)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long v = fallback;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1 && format == 32) {
        v = *reinterpret_cast<long*>(data);
    }
    if (data) {
        XFree(data);
    }
    return v;
}

std::string textProperty(::Display* dpy, ::Window w, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(dpy, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
        out.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) {
        XFree(data);
    }
    return out;
}

struct ReplyMatch {
    ::Window replyWindow;
    ::Window marker;
    long serial;
    Atom replyType;
};

Bool matchesReply(::Display*, XEvent* ev, XPointer arg)
{
    const auto* m = reinterpret_cast<const ReplyMatch*>(arg);
    if (ev->type == ClientMessage && ev->xclient.window == m->replyWindow &&
        ev->xclient.message_type == m->replyType && ev->xclient.data.l[0] == m->serial) {
        return True;
    }
    return ev->type == DestroyNotify && ev->xdestroywindow.window == m->marker ? True : False;
}

}  // namespace

bool X11Display::createInstanceMarker(std::string_view identity, msg::WindowHandle receiver)
{
    if (!onOwnThread() || lost_ || !msg::isWindow(receiver)) {
        return false;
    }
    const std::string name = selectionName(identity);
    const Atom selection = XInternAtom(dpy_, name.c_str(), False);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    const ::Window w = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                     CWOverrideRedirect, &attrs);
    XChangeProperty(dpy_, w, atoms_._NET_WM_NAME, atoms_.UTF8_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(identity.data()),
                    static_cast<int>(identity.size()));
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(dpy_, w, atoms_._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Looking and taking in one grab: of two processes starting together only one becomes the marker.
    XGrabServer(dpy_);
    const bool free = XGetSelectionOwner(dpy_, selection) == None;
    if (free) {
        XSetSelectionOwner(dpy_, selection, w, CurrentTime);
    }
    XUngrabServer(dpy_);
    XSync(dpy_, False);
    if (!free || XGetSelectionOwner(dpy_, selection) != w) {
        XDestroyWindow(dpy_, w);
        settle();
        return false;
    }
    markers_.push_back(Marker{selection, w, receiver});
    settle();
    return true;
}

std::optional<msg::DesktopWindow> X11Display::findInstanceMarker(std::string_view identity)
{
    if (!onOwnThread() || lost_) {
        return std::nullopt;
    }
    const std::string name = selectionName(identity);
    const Atom selection = XInternAtom(dpy_, name.c_str(), True);
    if (selection == None) {
        settle();
        return std::nullopt;
    }
    const ::Window owner = XGetSelectionOwner(dpy_, selection);
    if (owner == None) {
        settle();
        return std::nullopt;
    }
    for (const Marker& m : markers_) {
        if (m.window == owner) {
            settle();
            return std::nullopt;
        }
    }
    msg::DesktopWindow out;
    out.id = owner;
    ErrorTrap trap(dpy_);
    out.process = static_cast<std::uint32_t>(cardinalProperty(dpy_, owner, atoms_._NET_WM_PID, 0));
    out.title = textProperty(dpy_, owner, atoms_._NET_WM_NAME);
    const bool gone = trap.failed();
    settle();
    if (gone) {
        return std::nullopt;
    }
    return out;
}

msg::LResult X11Display::sendCopyData(const msg::DesktopWindow& marker, std::uintptr_t data,
                                      std::span<const std::byte> bytes)
{
    if (!onOwnThread() || lost_ || marker.id == 0 || bytes.size() > kMaxCopyBytes) {
        return 0;
    }
    const auto target = static_cast<::Window>(marker.id);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    const ::Window reply = XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                         CWOverrideRedirect, &attrs);
    XChangeProperty(dpy_, reply, atoms_._INSTANCE_COPY_DATA, atoms_._INSTANCE_COPY_DATA, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    const long serial = static_cast<long>(++copySerial_);
    {
        ErrorTrap trap(dpy_);
        XSelectInput(dpy_, target, StructureNotifyMask);
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = target;
        ev.xclient.message_type = atoms_._INSTANCE_COPY_DATA;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(reply);
        ev.xclient.data.l[1] = static_cast<long>(data & 0xFFFFFFFF);
        ev.xclient.data.l[2] = static_cast<long>(bytes.size());
        ev.xclient.data.l[3] = serial;
        XSendEvent(dpy_, target, False, 0, &ev);
        if (trap.failed()) {
            XDestroyWindow(dpy_, reply);
            settle();
            return 0;
        }
    }

    // The receiver answers once its window procedure returned; a receiver that vanishes or hangs
    // does not hold this process for ever.
    ReplyMatch match{reply, target, serial, atoms_._INSTANCE_COPY_DATA_REPLY};
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    msg::LResult result = 0;
    for (;;) {
        XEvent ev;
        if (XCheckIfEvent(dpy_, &ev, &matchesReply, reinterpret_cast<XPointer>(&match))) {
            if (ev.type == ClientMessage) {
                result = static_cast<msg::LResult>(static_cast<std::int32_t>(ev.xclient.data.l[1]));
            }
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || lost_) {
            break;
        }
        pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
        {
            // The answer comes from another process, at no particular time of a virtual clock.
            const ScopedClockIdle idle;
            ::poll(&fd, 1, static_cast<int>(left.count()));
        }
        if (XEventsQueued(dpy_, QueuedAfterReading) == 0 && (fd.revents & (POLLHUP | POLLERR))) {
            break;
        }
    }
    {
        ErrorTrap trap(dpy_);
        XSelectInput(dpy_, target, NoEventMask);
        XDestroyWindow(dpy_, reply);
        trap.failed();
    }
    settle();
    return result;
}

void X11Display::handleCopyData(const XClientMessageEvent& ev)
{
    const Marker* marker = nullptr;
    for (const Marker& m : markers_) {
        if (m.window == ev.window) {
            marker = &m;
        }
    }
    if (!marker || ev.format != 32) {
        return;
    }
    const msg::WindowHandle receiver = marker->receiver;
    const auto sender = static_cast<::Window>(ev.data.l[0]);
    const auto tag = static_cast<std::uintptr_t>(static_cast<unsigned long>(ev.data.l[1]) & 0xFFFFFFFF);
    const auto announced = static_cast<std::uint32_t>(static_cast<unsigned long>(ev.data.l[2]) & 0xFFFFFFFF);
    const long serial = ev.data.l[3];

    msg::LResult result = 0;
    if (announced <= kMaxCopyBytes) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(dpy_);
        const int status =
            XGetWindowProperty(dpy_, sender, atoms_._INSTANCE_COPY_DATA, 0, (announced + 3) / 4, False,
                               atoms_._INSTANCE_COPY_DATA, &type, &format, &count, &after, &data);
        const bool failed = trap.failed();
        if (!failed && status == Success && format == 8 && type == atoms_._INSTANCE_COPY_DATA) {
            // The block is what both the announcement and the property hold, never more.
            const auto size = static_cast<std::uint32_t>(std::min<unsigned long>(count, announced));
            const msg::CopyData copy{tag, size, data};
            result = msg::sendMessage(receiver, msg::wm::copyData, 0, reinterpret_cast<msg::LParam>(&copy));
        }
        if (data) {
            XFree(data);
        }
    }
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.window = sender;
    reply.xclient.message_type = atoms_._INSTANCE_COPY_DATA_REPLY;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = serial;
    reply.xclient.data.l[1] = static_cast<long>(result);
    ErrorTrap trap(dpy_);
    XSendEvent(dpy_, sender, False, 0, &reply);
    trap.failed();
}

std::vector<msg::DesktopWindow> X11Display::desktopWindows()
{
    std::vector<msg::DesktopWindow> out;
    if (!onOwnThread() || lost_) {
        return out;
    }
    std::vector<::Window> windows;  // bottom to top
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool wm = windowManagerRunning();
    if (wm &&
        XGetWindowProperty(dpy_, root_, atoms_._NET_CLIENT_LIST_STACKING, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* list = reinterpret_cast<::Window*>(data);
        windows.assign(list, list + count);
    } else {
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy_, root_, &rootReturn, &parent, &children, &n)) {
            windows.assign(children, children + n);
        }
        if (children) {
            XFree(children);
        }
    }
    if (data) {
        XFree(data);
    }
    ErrorTrap trap(dpy_);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy_, *it, &a) || a.c_class != InputOutput || a.override_redirect) {
            continue;
        }
        msg::DesktopWindow w;
        w.id = *it;
        w.title = textProperty(dpy_, *it, atoms_._NET_WM_NAME);
        if (w.title.empty()) {
            w.title = textProperty(dpy_, *it, XA_WM_NAME);
        }
        w.process = static_cast<std::uint32_t>(cardinalProperty(dpy_, *it, atoms_._NET_WM_PID, 0));
        if (!wm && w.process == 0 && w.title.empty()) {
            continue;  // not a client window
        }
        w.visible = a.map_state == IsViewable;
        Atom stateType = None;
        int stateFormat = 0;
        unsigned long stateCount = 0, stateAfter = 0;
        unsigned char* state = nullptr;
        if (XGetWindowProperty(dpy_, *it, atoms_.WM_STATE, 0, 2, False, atoms_.WM_STATE, &stateType,
                               &stateFormat, &stateCount, &stateAfter, &state) == Success &&
            state && stateCount >= 1 && stateFormat == 32) {
            w.minimized = reinterpret_cast<long*>(state)[0] == IconicState;
        }
        if (state) {
            XFree(state);
        }
        out.push_back(std::move(w));
    }
    trap.failed();
    settle();
    return out;
}

bool X11Display::bringToFront(const msg::DesktopWindow& window, bool restore)
{
    if (!onOwnThread() || lost_ || window.id == 0) {
        return false;
    }
    const auto id = static_cast<::Window>(window.id);
    ErrorTrap trap(dpy_);
    if (restore) {
        XMapRaised(dpy_, id);
    }
    if (windowManagerRunning()) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = id;
        ev.xclient.message_type = atoms_._NET_ACTIVE_WINDOW;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = 1;
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else {
        XRaiseWindow(dpy_, id);
        XWindowAttributes a{};
        XSync(dpy_, False);
        if (XGetWindowAttributes(dpy_, id, &a) && a.map_state == IsViewable) {
            XSetInputFocus(dpy_, id, RevertToParent, CurrentTime);
        }
    }
    const bool failed = trap.failed();
    settle();
    return !failed;
}

}  // namespace os::x11
