#include "os/x11/testing/Xvfb.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "os/msg/Loop.h"
#include "os/msg/Timer.h"

namespace os::x11::testkit {

Xvfb::Xvfb(std::vector<std::string> extraArgs)
{
    XInitThreads();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // Without -noreset the server resets whenever its last client goes, and drops the connections
    // that arrive meanwhile.
    std::vector<std::string> args{"Xvfb",         "-displayfd", "3",   "-screen", "0",
                                  "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // OS_X11_XVFB_LOG names a file that collects the servers' own messages.
    const char* log = std::getenv("OS_X11_XVFB_LOG");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The server goes when this test process goes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(fds[1], 3);
        const int devnull =
            log ? ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644) : ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return;
    }
    pid_ = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char c = 0;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        stop();
        return;
    }
    name_ = ":" + number;
}

Xvfb::~Xvfb() { stop(); }

Xvfb& Xvfb::shared()
{
    static Xvfb server;
    return server;
}

void Xvfb::stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

namespace {

// Nor is a window of the program under test that goes between the look for it and a question about
// it (a closing alert box): on the test's own connections such a question answers nothing and the
// test goes on. Errors on other connections go to the handler that was there before.
std::mutex gQuietMutex;
std::vector<::Display*> gQuiet;
XErrorHandler gPreviousHandler = nullptr;

int quietHandler(::Display* dpy, XErrorEvent* event)
{
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> g(gQuietMutex);
        if (std::find(gQuiet.begin(), gQuiet.end(), dpy) != gQuiet.end()) {
            return 0;
        }
        previous = gPreviousHandler;
    }
    return previous ? previous(dpy, event) : 0;
}

void ignoreProtocolErrors(::Display* dpy, bool on)
{
    std::lock_guard<std::mutex> g(gQuietMutex);
    if (on) {
        gQuiet.push_back(dpy);
        static const bool installed = [] {
            gPreviousHandler = XSetErrorHandler(&quietHandler);
            return true;
        }();
        (void)installed;
    } else {
        gQuiet.erase(std::remove(gQuiet.begin(), gQuiet.end(), dpy), gQuiet.end());
    }
}

}  // namespace

Client::Client(const std::string& display)
{
    XInitThreads();
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_) {
        // A test may end the server under this connection: that is no reason to end the test program.
        XSetIOErrorExitHandler(
            dpy_, [](::Display*, void*) {}, nullptr);
        ignoreProtocolErrors(dpy_, true);
    }
}

Client::~Client()
{
    if (dpy_) {
        restoreSpareKey();
        XCloseDisplay(dpy_);
        ignoreProtocolErrors(dpy_, false);
    }
}

void Client::movePointer(int x, int y)
{
    XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
    XSync(dpy_, False);
}

void Client::button(unsigned int button, bool press, unsigned long delayMs)
{
    XTestFakeButtonEvent(dpy_, button, press ? True : False, delayMs);
    XSync(dpy_, False);
}

void Client::click(int x, int y, unsigned int b)
{
    movePointer(x, y);
    button(b, true);
    button(b, false);
}

void Client::key(KeySymbol sym, bool press)
{
    const KeyCode code = XKeysymToKeycode(dpy_, sym);
    XTestFakeKeyEvent(dpy_, code, press ? True : False, CurrentTime);
    XSync(dpy_, False);
}

void Client::tap(KeySymbol sym, std::vector<KeySymbol> modifiers)
{
    for (KeySymbol m : modifiers) {
        key(m, true);
    }
    key(sym, true);
    key(sym, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        key(*it, false);
    }
}

void Client::typeCharacter(char32_t c)
{
    restoreSpareKey();
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(dpy_, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    int spare = 0;
    for (int code = maxCode; code >= minCode && !spare; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) {
            empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
        }
        if (empty) {
            spare = code;
        }
    }
    XFree(map);
    if (!spare) {
        return;
    }
    KeySym sym = c < 0x100 ? static_cast<KeySym>(c) : static_cast<KeySym>(0x01000000 | c);
    KeySym syms[2] = {sym, sym};
    XChangeKeyboardMapping(dpy_, spare, 2, syms, 1);
    XSync(dpy_, False);
    XTestFakeKeyEvent(dpy_, static_cast<unsigned>(spare), True, CurrentTime);
    XTestFakeKeyEvent(dpy_, static_cast<unsigned>(spare), False, CurrentTime);
    XSync(dpy_, False);
    // Clients read the mapping when they look the key up, which may be later: it stays until the
    // next character or the end of this connection.
    spare_ = spare;
}

void Client::restoreSpareKey()
{
    if (spare_) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(dpy_, spare_, 2, none, 1);
        XSync(dpy_, False);
        spare_ = 0;
    }
}

std::vector<std::uint32_t> Client::readPixels(::Window window, int x, int y, int width, int height)
{
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(dpy_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) {
        return out;
    }
    out.reserve(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return out;
}

::Window Client::findWindow(const std::string& title)
{
    const Atom name = XInternAtom(dpy_, "_NET_WM_NAME", False);
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    ::Window found = 0;
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &rootReturn, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, children[i], name, 0, 1024, False, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success &&
                data && std::string(reinterpret_cast<char*>(data), count) == title) {
                found = children[i];
            }
            if (data) {
                XFree(data);
            }
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

bool Client::originOf(::Window window, int& x, int& y)
{
    ::Window child = 0;
    return XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child) != 0;
}

void Client::takeFocus()
{
    if (!own_) {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        own_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 1270, 1014, 10, 10, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect, &a);
        XMapRaised(dpy_, own_);
        XSync(dpy_, False);
    }
    XSetInputFocus(dpy_, own_, RevertToParent, CurrentTime);
    XSync(dpy_, False);
}

void Client::requestClose(XWindow window)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, window, False, NoEventMask, &ev);
    XSync(dpy_, False);
}

bool Client::fixedAt(XWindow window, int width, int height)
{
    XSizeHints hints{};
    long supplied = 0;
    return XGetWMNormalHints(dpy_, window, &hints, &supplied) && (hints.flags & PMinSize) &&
           (hints.flags & PMaxSize) && hints.min_width == width && hints.max_width == width &&
           hints.min_height == height && hints.max_height == height;
}

bool Client::sizeLimits(XWindow window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(dpy_, window, &hints, &supplied)) {
        return false;
    }
    const bool min = (hints.flags & PMinSize) != 0, max = (hints.flags & PMaxSize) != 0;
    minWidth = min ? hints.min_width : -1;
    minHeight = min ? hints.min_height : -1;
    maxWidth = max ? hints.max_width : -1;
    maxHeight = max ? hints.max_height : -1;
    return true;
}

bool Client::sizeOf(XWindow window, int& width, int& height)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy_, window, &a)) {
        return false;
    }
    width = a.width;
    height = a.height;
    return true;
}

XWindow Client::parentOf(XWindow window)
{
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, window, &rootReturn, &parent, &children, &count)) {
        return 0;
    }
    if (children) {
        XFree(children);
    }
    return parent;
}

XWindow Client::root() { return DefaultRootWindow(dpy_); }

std::vector<std::uint32_t> Client::iconOf(XWindow window)
{
    std::vector<std::uint32_t> out;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, window, XInternAtom(dpy_, "_NET_WM_ICON", False), 0, 1 << 20, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Format 32 values arrive as longs.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + count);
    }
    if (data) {
        XFree(data);
    }
    return out;
}

bool Client::viewable(::Window window)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy_, window, &a) && a.map_state == IsViewable;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::uintptr_t timer = msg::setTimer(msg::WindowHandle{}, 0, 10, nullptr);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        msg::Message m;
        const int got = msg::getMessage(m);
        if (got == 0) {
            msg::postQuitMessage(static_cast<int>(m.wParam));
        }
        if (got <= 0) {
            break;
        }
        msg::dispatchMessage(m);
        ok = done();
    }
    msg::killTimer(msg::WindowHandle{}, timer);
    return ok;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace os::x11::testkit
