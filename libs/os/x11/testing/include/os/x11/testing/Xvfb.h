#pragma once
// Test support for code that needs a real X server: a private Xvfb (found by -displayfd, never a
// fixed display number, needing no window manager), a client connection of the test's own that
// drives input through XTest and reads pixels back with XGetImage, and a message pump with a
// time-out. Any test program of the tree may link os_x11_testing. Xlib stays out of this header (its
// macros would clash with names of the framework): windows and key symbols are their X numbers.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay;

namespace os::x11::testkit {

using XWindow = unsigned long;    // an X window id
using KeySymbol = unsigned long;  // an X key symbol (X11/keysym.h)

// Key symbols that tests above the platform layer use.
namespace keys {
inline constexpr KeySymbol a = 0x61, b = 0x62, space = 0x20, returnKey = 0xff0d, escape = 0xff1b,
                           tab = 0xff09, left = 0xff51, right = 0xff53, f1 = 0xffbe, shiftLeft = 0xffe1,
                           controlLeft = 0xffe3, altLeft = 0xffe9;
}

class Xvfb {
public:
    // Starts `Xvfb -displayfd <fd> -screen 0 1280x1024x24 -noreset` plus `extraArgs`; running() tells
    // whether it came up. The server ends with the object, or with this process.
    explicit Xvfb(std::vector<std::string> extraArgs = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // One server for the whole test program, started on first use.
    static Xvfb& shared();

    bool running() const { return pid_ > 0 && !name_.empty(); }
    const std::string& name() const { return name_; }  // ":<n>"
    // Ends the server now (the connection-lost road).
    void stop();

private:
    int pid_ = -1;
    std::string name_;
};

// The test's own connection to the server.
class Client {
public:
    explicit Client(const std::string& display);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    _XDisplay* dpy() const { return dpy_; }
    explicit operator bool() const { return dpy_ != nullptr; }

    // Input as the server sees it from a device; every call waits until the server processed it.
    void movePointer(int x, int y);
    void button(unsigned int button, bool press, unsigned long delayMs = 0);
    void click(int x, int y, unsigned int button = 1);
    void key(KeySymbol sym, bool press);
    // Presses the modifiers, taps the key and releases them in reverse.
    void tap(KeySymbol sym, std::vector<KeySymbol> modifiers = {});
    // Types one character through a spare key code mapped to its symbol for the moment.
    void typeCharacter(char32_t c);

    // 0x00RRGGBB of each pixel of the window's area (rows top-down).
    std::vector<std::uint32_t> readPixels(XWindow window, int x, int y, int width, int height);
    // A top-level window whose _NET_WM_NAME is `title`, or 0.
    XWindow findWindow(const std::string& title);
    // The window's top-left corner on the screen.
    bool originOf(XWindow window, int& x, int& y);
    bool viewable(XWindow window);
    // Gives the keyboard focus to a window of this client's own, away from the program under test.
    void takeFocus();
    // What a window manager sends for the close button (WM_DELETE_WINDOW).
    void requestClose(XWindow window);
    // The size hints hold the window at exactly this size.
    bool fixedAt(XWindow window, int width, int height);
    // The client sizes the size hints allow; -1 for a bound they do not give.
    bool sizeLimits(XWindow window, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // The window's size, and its parent in the window tree (the root for a top-level window without
    // a window manager).
    bool sizeOf(XWindow window, int& width, int& height);
    XWindow parentOf(XWindow window);
    XWindow root();
    // _NET_WM_ICON as stored: width, height and the 0xAARRGGBB pixels of each size in turn.
    std::vector<std::uint32_t> iconOf(XWindow window);

private:
    void restoreSpareKey();
    _XDisplay* dpy_ = nullptr;
    int spare_ = 0;
    XWindow own_ = 0;
};

// Runs the calling thread's message loop until `done` answers true (checked after every message
// and at least every 10 ms); false when `timeout` passed first, or the loop was told to quit (the
// quit request is posted again) or its queue failed.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Waits (without pumping) until `done` answers true, checking every 5 ms; false on time-out.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace os::x11::testkit
