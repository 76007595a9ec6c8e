// The connection: opening, the loop's descriptors, reading events, loss.
#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Errors.h"
#include "Transfer.h"
#include "X11Display.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Loop.h"
#include "os/msg/Window.h"

namespace os::x11 {
namespace {

void onConnectionLost(::Display*, void* self) { static_cast<X11Display*>(self)->markLost(); }

void writeError(const char* text) { [[maybe_unused]] const ssize_t n = ::write(2, text, std::strlen(text)); }

}  // namespace

bool internAtoms(::Display* dpy, Atoms& out)
{
    char* names[] = {
#define OS_X11_ATOM_NAME(name) const_cast<char*>(#name),
        OS_X11_ATOMS(OS_X11_ATOM_NAME)
#undef OS_X11_ATOM_NAME
    };
    constexpr int count = sizeof names / sizeof names[0];
    static_assert(sizeof(Atoms) == count * sizeof(Atom));
    Atom atoms[count];
    if (!XInternAtoms(dpy, names, count, False, atoms)) {
        return false;
    }
    std::memcpy(&out, atoms, sizeof atoms);
    return true;
}

std::unique_ptr<X11Display> X11Display::open(const std::string& name)
{
    installErrorHandlers();
    if (name.empty()) {
        const char* env = std::getenv("DISPLAY");
        if (!env || !*env) {
            return nullptr;
        }
    }
    ::Display* dpy = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!dpy) {
        return nullptr;
    }
    return std::unique_ptr<X11Display>(new X11Display(dpy));
}

X11Display::X11Display(::Display* dpy) : dpy_(dpy)
{
    XSetIOErrorExitHandler(dpy_, &onConnectionLost, this);
    screen_ = DefaultScreen(dpy_);
    root_ = RootWindow(dpy_, screen_);
    thread_ = currentThreadId();
    internAtoms(dpy_, atoms_);

    int major = 0, minor = 0;
    Bool pixmaps = False;
    int opcode = 0, firstEvent = 0, firstError = 0;
    shmAvailable_ = XQueryExtension(dpy_, "MIT-SHM", &opcode, &firstEvent, &firstError) &&
                    XShmQueryVersion(dpy_, &major, &minor, &pixmaps) == True;
    shmEvent_ = shmAvailable_ ? XShmGetEventBase(dpy_) : 0;

    // Asked by name first: the RandR library keeps a record it never frees for a server without it.
    int randrError = 0;
    if (XQueryExtension(dpy_, "RANDR", &opcode, &firstEvent, &firstError) &&
        XRRQueryExtension(dpy_, &randrEvent_, &randrError) && XRRQueryVersion(dpy_, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 2))) {
        randr_ = true;
        randr15_ = major > 1 || minor >= 5;
        XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask);
    }
    XSelectInput(dpy_, root_, PropertyChangeMask);

    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy_, True, &supported);
    // A client of the keyboard extension hears of new layouts through it, not through MappingNotify.
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (XkbQueryExtension(dpy_, &xkbOpcode, &xkbEvent_, &xkbError, &xkbMajor, &xkbMinor)) {
        XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                        XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    } else {
        xkbEvent_ = -1;
    }
    XSetLocaleModifiers("");
    im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);

    msg::setCursorBackend(this);
    kickFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    descriptorId_ = msg::registerDescriptor(ConnectionNumber(dpy_), POLLIN, [this](short) { pump(); });
    kickId_ = msg::registerDescriptor(kickFd_, POLLIN, [this](short) {
        std::uint64_t v = 0;
        while (::read(kickFd_, &v, sizeof v) > 0) {
        }
        pump();
    });
    transfer_ = DataTransfer::create(*this);
    settle();
}

X11Display::~X11Display()
{
    // The clipboard and drag and drop go first: they refer to the surfaces and the connection.
    transfer_.reset();
    if (&msg::display() == this) {
        msg::setDisplay(nullptr);
    }
    if (msg::CursorBackend* previous = msg::setCursorBackend(nullptr); previous != this) {
        msg::setCursorBackend(previous);  // another display's: it stays
    }
    std::vector<msg::WindowHandle> handles;
    for (const auto& [value, s] : surfaces_) {
        handles.push_back(s->handle);
    }
    for (msg::WindowHandle h : handles) {
        destroySurface(h);
    }
    for (const Marker& m : markers_) {
        XDestroyWindow(dpy_, m.window);
    }
    for (const auto& [shape, c] : cursors_) {
        XFreeCursor(dpy_, c);
    }
    if (blank_) {
        XFreeCursor(dpy_, blank_);
    }
    if (onOwnThread()) {
        msg::unregisterDescriptor(descriptorId_);
        msg::unregisterDescriptor(kickId_);
    }
    if (im_) {
        XCloseIM(im_);
    }
    XCloseDisplay(dpy_);
    ::close(kickFd_);
}

bool X11Display::onOwnThread() const { return currentThreadId() == thread_; }

Surface* X11Display::find(msg::WindowHandle window)
{
    if (!onOwnThread()) {
        return nullptr;
    }
    auto it = surfaces_.find(window.value());
    return it == surfaces_.end() ? nullptr : it->second.get();
}

::Window X11Display::xidOf(msg::WindowHandle window)
{
    Surface* s = find(window);
    return s ? s->xid : 0;
}

msg::WindowHandle X11Display::handleOfX(::Window xid)
{
    Surface* s = findX(xid);
    return s ? s->handle : msg::WindowHandle{};
}

std::string X11Display::exportedHandle(msg::WindowHandle window)
{
    const ::Window xid = xidOf(window);
    if (!xid)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(xid));
    return text;
}

void X11Display::addEventFilter(EventFilter* filter) { filters_.push_back(filter); }

void X11Display::removeEventFilter(EventFilter* filter) { std::erase(filters_, filter); }

Surface* X11Display::findX(::Window xid)
{
    auto it = byXid_.find(xid);
    return it == byXid_.end() ? nullptr : it->second;
}

void X11Display::markLost() { lost_ = true; }

void X11Display::settle()
{
    if (lost_) {
        return;
    }
    XFlush(dpy_);
    if (lost_) {
        connectionLost();
        return;
    }
    // Replies read meanwhile may have brought events that no longer make the socket readable.
    if (XQLength(dpy_) > 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(kickFd_, &one, sizeof one);
    }
}

void X11Display::pump()
{
    if (pumping_ || lost_) {
        return;
    }
    pumping_ = true;
    while (!lost_ && XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        handle(ev);
    }
    pumping_ = false;
    if (lost_) {
        connectionLost();
    }
}

void X11Display::connectionLost()
{
    if (lostReported_) {
        return;
    }
    lostReported_ = true;
    if (onOwnThread()) {
        msg::unregisterDescriptor(descriptorId_);
        msg::unregisterDescriptor(kickId_);
        descriptorId_ = kickId_ = 0;
    }
    writeError("The connection to the display was lost.\n");
    msg::failMessageQueue(error::deviceNotConnected);
}

void X11Display::postInput(const Surface& s, std::uint32_t message, msg::WParam wParam, msg::LParam lParam,
                           int rootX, int rootY)
{
    std::uint32_t keys = msg::ks::valid;
    if (modifierState_ & ShiftMask) {
        keys |= msg::ks::shift;
    }
    if (modifierState_ & ControlMask) {
        keys |= msg::ks::control;
    }
    if (modifierState_ & Mod1Mask) {
        keys |= msg::ks::menu;
    }
    if (modifierState_ & LockMask) {
        keys |= msg::ks::capital;
    }
    if (modifierState_ & Mod4Mask) {
        keys |= msg::ks::win;
    }
    msg::postInputMessage(msg::Message{s.handle, message, wParam, lParam, 0, msg::Point{rootX, rootY}, keys});
}

}  // namespace os::x11
