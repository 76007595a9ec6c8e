#pragma once
// The screen that windows of the message core appear on. A window may get a surface: a visible
// top-level counterpart whose input arrives as queued input messages of the window (postInputMessage)
// and whose exposures become its update region. One display serves the process: the real one when
// the program connected to the desktop, otherwise the headless one, which keeps every answer in
// memory. Its operations belong to the thread that opened it (the UI thread).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/msg/Message.h"
#include "os/msg/Paint.h"

namespace os::msg {

struct Monitor {
    Rect monitor;  // virtual-screen pixels
    Rect work;     // the part not covered by panels
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

struct SurfaceSpec {
    std::string title;             // UTF-8
    Rect client;                   // client area on the screen; left and top only with positionGiven
    bool positionGiven = false;    // otherwise the desktop places it
    bool fixedSize = false;        // the user cannot resize it
    bool frameless = false;        // no title bar or border
    bool layered = false;          // per-pixel alpha where the screen can show it
    bool toolWindow = false;       // a dialog above its application, not listed in task bars
    std::uint32_t background = 0;  // 0x00RRGGBB shown before the first paint
};

// What wm::getMinMaxInfo's lParam points to (MINMAXINFO): the sizes of the whole window, frame
// included, that it may be given. A display fills it with its own limits and asks the window before
// it gives a resizable surface its size limits.
struct MinMaxInfo {
    Point reserved;
    Point maxSize;
    Point maxPosition;
    Point minTrackSize;
    Point maxTrackSize;
};

// Pixels of a picture: 32-bit values 0xAARRGGBB (bytes blue, green, red, alpha), rows top-down.
struct PixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
};

// One size of a window icon, 0xAARRGGBB per pixel, rows top-down, straight alpha.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

enum class Show { hide, showNoActivate, show, minimize, maximize, restore };

struct SurfaceState {
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
};

struct FrameExtents {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class PointerShape {
    arrow,
    ibeam,
    wait,
    cross,
    hand,
    sizeAll,
    sizeWE,
    sizeNS,
    sizeNWSE,
    sizeNESW,
    no,
    hidden
};

// A top-level window of any process on the same desktop.
struct DesktopWindow {
    std::uint64_t id = 0;
    std::uint32_t process = 0;  // 0 when unknown
    std::string title;
    bool visible = false;
    bool minimized = false;
};

// What a copy-data message's lParam points to (COPYDATASTRUCT).
struct CopyData {
    std::uintptr_t data = 0;  // the sender's tag
    std::uint32_t size = 0;   // bytes at `bytes`
    const void* bytes = nullptr;
};

// Virtual-key codes the display reports in key messages, with their Windows numbers.
namespace vk {
inline constexpr std::uint32_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D, shift = 0x10,
                               control = 0x11, menu = 0x12, pause = 0x13, capital = 0x14, escape = 0x1B,
                               space = 0x20, prior = 0x21, next = 0x22, end = 0x23, home = 0x24, left = 0x25,
                               up = 0x26, right = 0x27, down = 0x28, snapshot = 0x2C, insert = 0x2D,
                               del = 0x2E, lwin = 0x5B, rwin = 0x5C, apps = 0x5D, numpad0 = 0x60,
                               multiply = 0x6A, add = 0x6B, separator = 0x6C, subtract = 0x6D, decimal = 0x6E,
                               divide = 0x6F, f1 = 0x70, f24 = 0x87, numlock = 0x90, scroll = 0x91,
                               lshift = 0xA0, rshift = 0xA1, lcontrol = 0xA2, rcontrol = 0xA3, lmenu = 0xA4,
                               rmenu = 0xA5, oem1 = 0xBA, oemPlus = 0xBB, oemComma = 0xBC, oemMinus = 0xBD,
                               oemPeriod = 0xBE, oem2 = 0xBF, oem3 = 0xC0, oem4 = 0xDB, oem5 = 0xDC,
                               oem6 = 0xDD, oem7 = 0xDE, oem102 = 0xE2, packet = 0xE7;
}  // namespace vk

// wParam bits of pointer messages.
namespace mk {
inline constexpr WParam lButton = 0x1, rButton = 0x2, shift = 0x4, control = 0x8, mButton = 0x10;
}

// lParam bits of key messages (below them: repeat count in bits 0-15, scan code in 16-23).
namespace kf {
inline constexpr LParam extended = 0x01000000, altDown = 0x20000000, repeat = 0x40000000,
                        up = static_cast<LParam>(0x80000000u);
}

// wParam of wm::size.
namespace sizeKind {
inline constexpr WParam restored = 0, minimized = 1, maximized = 2;
}

// wParam of wm::activate.
namespace wa {
inline constexpr WParam inactive = 0, active = 1;
}

class Display {
public:
    virtual ~Display() = default;

    // True for a real desktop; the headless display answers false.
    virtual bool isReal() const = 0;

    // Surfaces. Every call names a window of the message core; a window without a surface answers
    // false (or nothing). A window's surface goes with the window.
    virtual bool createSurface(WindowHandle window, const SurfaceSpec& spec) = 0;
    virtual void destroySurface(WindowHandle window) = 0;
    virtual bool hasSurface(WindowHandle window) = 0;
    virtual bool setTitle(WindowHandle window, std::string_view title) = 0;
    // Replaces the icons (largest first is not required); none leaves the desktop's default.
    virtual bool setIcons(WindowHandle window, std::span<const IconImage> icons) = 0;
    virtual bool show(WindowHandle window, Show how) = 0;
    virtual SurfaceState state(WindowHandle window) = 0;
    // To the top of the stack, and with `activate` also the keyboard focus.
    virtual bool raise(WindowHandle window, bool activate) = 0;
    virtual bool setFocus(WindowHandle window) = 0;
    // The surface that has the keyboard focus, or null.
    virtual WindowHandle focus() = 0;
    // Client area on the screen.
    virtual bool clientOnScreen(WindowHandle window, Rect& out) = 0;
    // Moves and/or resizes the client area (screen pixels).
    virtual bool setClientOnScreen(WindowHandle window, const Rect& client, bool move, bool resize) = 0;
    // The desktop's frame around a client area: of this window once it is framed, otherwise the best
    // guess for a window with `frameless` as given (nothing without a window manager).
    virtual FrameExtents frameExtents(WindowHandle window, bool frameless) = 0;
    // The client area on the screen that the window has when it is neither maximised nor minimised
    // (its normal place). Setting it moves a normal window there; a maximised or minimised one keeps
    // its state and returns there when restored.
    virtual bool normalClient(WindowHandle window, Rect& out);
    virtual bool setNormalClient(WindowHandle window, const Rect& client);
    // Full screen: the client area covers `monitor` without a frame, above the panels, whatever the
    // window's size limits. Ending it gives the window back its frame and limits; the caller puts it
    // back where it was.
    virtual bool setFullScreen(WindowHandle window, bool on, const Rect& monitor);
    // Shows the surface inside `parent`'s client area (null: a top-level window again), keeping its
    // place on the screen; its client area is still reported and set in screen pixels.
    virtual bool setParent(WindowHandle window, WindowHandle parent);
    // How many visible windows of the desktop lie directly above this one; -1 when unknown.
    virtual int windowsAbove(WindowHandle window);

    // Pointer capture: every pointer message goes to the window until released. Taking it from
    // another window sends that one wm::captureChanged.
    virtual bool setCapture(WindowHandle window) = 0;
    virtual bool releaseCapture() = 0;
    virtual WindowHandle capture() = 0;
    virtual void setCursor(WindowHandle window, PointerShape shape) = 0;
    virtual Point pointer() = 0;
    virtual bool setPointer(Point screen) = 0;

    // Pixels into the client area (window coordinates), clipped to it: a copy of the source rectangle
    // at `from` of the size of `to`, or a smoothed stretch of `from` into `to`.
    virtual bool blit(WindowHandle window, const PixelView& pixels, const Rect& to, Point from) = 0;
    virtual bool stretchBlit(WindowHandle window, const PixelView& pixels, const Rect& to,
                             const Rect& from) = 0;
    // The whole content of a layered surface, premultiplied alpha.
    virtual bool updateLayered(WindowHandle window, const PixelView& premultiplied) = 0;

    // Monitors in the desktop's order; empty when the desktop reports none.
    virtual std::vector<Monitor> monitors() = 0;
    // The primary screen, and the part of it not covered by panels.
    virtual Rect screen() = 0;
    virtual Rect workArea() = 0;

    // Keyboard state as of the last key or pointer message the display made (vk codes above).
    virtual bool keyDown(std::uint32_t virtualKey) = 0;
    virtual bool keyToggled(std::uint32_t virtualKey) = 0;
    // The text the key at `scanCode` (lParam bits 16-23, with 0x100 for extended keys) gives without
    // modifiers: the count of UTF-16 units written, negative for a dead key, 0 for none.
    virtual int keyText(std::uint32_t virtualKey, std::uint32_t scanCode, char16_t* out, int capacity) = 0;
    // The scan code of a virtual key on the current layout, 0 when it has none.
    virtual std::uint32_t scanCodeOf(std::uint32_t virtualKey) = 0;

    // Single-instance markers, visible to every process of the desktop session. The marker's window
    // receives wm::copyData (lParam a CopyData) for what other processes send to it.
    virtual bool createInstanceMarker(std::string_view identity, WindowHandle receiver) = 0;
    virtual std::optional<DesktopWindow> findInstanceMarker(std::string_view identity) = 0;
    // Sends a copy-data message to another process's marker and waits for its answer (0 when it
    // cannot be delivered).
    virtual LResult sendCopyData(const DesktopWindow& marker, std::uintptr_t data,
                                 std::span<const std::byte> bytes) = 0;
    // Top-level windows of every process, topmost first.
    virtual std::vector<DesktopWindow> desktopWindows() = 0;
    virtual bool bringToFront(const DesktopWindow& window, bool restore) = 0;

    // How other programs of the desktop name a window's surface when they open a dialog for it
    // ("x11:<window id in hexadecimal>"); empty for a window without a surface.
    virtual std::string exportedHandle(WindowHandle window)
    {
        (void)window;
        return {};
    }
};

// The process's display: the installed one, or the headless one.
Display& display();
// Installs `display` (not owned) for the whole process, or the headless one again for nullptr.
Display* setDisplay(Display* display);

// The display without a screen: surfaces are records, a 1920 x 1080 screen with one monitor,
// nothing reaches other processes. Tests may change its monitors.
Display& headlessDisplay();
void setHeadlessMonitors(std::vector<Monitor> monitors);

}  // namespace os::msg
