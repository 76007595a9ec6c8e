#pragma once
// The X11 display: one Xlib connection owned by the thread that opened it. Xlib stays inside
// this folder.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Atoms.h"
#include "os/msg/Cursor.h"
#include "os/msg/Display.h"
#include "os/x11/SystemDisplay.h"

namespace os::x11 {

// A shared-memory image reused by the blits of one surface.
struct ShmBuffer {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    bool attached = false;
};

struct Surface {
    msg::WindowHandle handle;
    ::Window xid = 0;
    msg::SurfaceSpec spec;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;  // own colormap of an ARGB surface, else 0
    GC gc = nullptr;
    XIC ic = nullptr;
    int width = 0;
    int height = 0;
    bool visible = false;  // as requested: the window is shown
    bool mapped = false;   // as the server reports it
    bool minimized = false;
    bool maximized = false;
    bool focusOnMap = false;
    msg::Rect restore;  // the normal client area on the screen (kept while maximised or minimised)
    bool fullScreen = false;
    ::Window parentXid = 0;  // the surface it is shown inside, 0 for a top-level window
    bool pointerInside = false;
    msg::PointerShape cursor = msg::PointerShape::arrow;
    // Double clicks: the last press that could start one.
    unsigned int lastButton = 0;
    Time lastPressTime = 0;
    int lastPressX = 0, lastPressY = 0;
    bool lastWasDouble = false;
    bool doubleClicks = false;  // the window's class asks for double-click messages
    std::unique_ptr<ShmBuffer> shm;
};

class DataTransfer;

// A part of the display kept in files of its own (the selections, drag and drop): it sees every
// event before the display does, and answers true for the ones it consumed.
class EventFilter {
public:
    virtual ~EventFilter() = default;
    virtual bool filter(XEvent& ev) = 0;
};

class X11Display final : public msg::Display, public msg::CursorBackend {
public:
    static std::unique_ptr<X11Display> open(const std::string& name);
    ~X11Display() override;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool lost() const { return lost_; }
    void markLost();
    ::Display* connection() const { return dpy_; }
    // The X window of a surface, 0 without one.
    ::Window xidOf(msg::WindowHandle window);
    // The window of the message core whose surface is `xid`, or null.
    msg::WindowHandle handleOfX(::Window xid);
    ::Window rootWindow() const { return root_; }
    int screenNumber() const { return screen_; }

    void addEventFilter(EventFilter* filter);
    void removeEventFilter(EventFilter* filter);
    // After events were read outside the display's own pump: lets the pump handle them.
    void wakeForQueuedEvents() { settle(); }
    // The clipboard and drag and drop of this connection.
    DataTransfer& transfer() { return *transfer_; }

    bool isReal() const override { return true; }
    bool createSurface(msg::WindowHandle window, const msg::SurfaceSpec& spec) override;
    void destroySurface(msg::WindowHandle window) override;
    bool hasSurface(msg::WindowHandle window) override;
    bool setTitle(msg::WindowHandle window, std::string_view title) override;
    bool setIcons(msg::WindowHandle window, std::span<const msg::IconImage> icons) override;
    bool show(msg::WindowHandle window, msg::Show how) override;
    msg::SurfaceState state(msg::WindowHandle window) override;
    bool raise(msg::WindowHandle window, bool activate) override;
    bool setFocus(msg::WindowHandle window) override;
    msg::WindowHandle focus() override;
    bool clientOnScreen(msg::WindowHandle window, msg::Rect& out) override;
    bool setClientOnScreen(msg::WindowHandle window, const msg::Rect& client, bool move,
                           bool resize) override;
    msg::FrameExtents frameExtents(msg::WindowHandle window, bool frameless) override;
    bool normalClient(msg::WindowHandle window, msg::Rect& out) override;
    bool setNormalClient(msg::WindowHandle window, const msg::Rect& client) override;
    bool setFullScreen(msg::WindowHandle window, bool on, const msg::Rect& monitor) override;
    bool setParent(msg::WindowHandle window, msg::WindowHandle parent) override;
    int windowsAbove(msg::WindowHandle window) override;

    bool setCapture(msg::WindowHandle window) override;
    bool releaseCapture() override;
    msg::WindowHandle capture() override;
    void setCursor(msg::WindowHandle window, msg::PointerShape shape) override;
    msg::Point pointer() override;
    bool setPointer(msg::Point screen) override;

    bool blit(msg::WindowHandle window, const msg::PixelView& pixels, const msg::Rect& to,
              msg::Point from) override;
    bool stretchBlit(msg::WindowHandle window, const msg::PixelView& pixels, const msg::Rect& to,
                     const msg::Rect& from) override;
    bool updateLayered(msg::WindowHandle window, const msg::PixelView& premultiplied) override;

    std::vector<msg::Monitor> monitors() override;
    msg::Rect screen() override;
    msg::Rect workArea() override;

    bool keyDown(std::uint32_t virtualKey) override;
    bool keyToggled(std::uint32_t virtualKey) override;
    int keyText(std::uint32_t virtualKey, std::uint32_t scanCode, char16_t* out, int capacity) override;
    std::uint32_t scanCodeOf(std::uint32_t virtualKey) override;

    // The cursor the thread set (os::msg::setCursor), over every surface.
    void showCursor(msg::CursorHandle cursor) override;

    bool createInstanceMarker(std::string_view identity, msg::WindowHandle receiver) override;
    std::optional<msg::DesktopWindow> findInstanceMarker(std::string_view identity) override;
    msg::LResult sendCopyData(const msg::DesktopWindow& marker, std::uintptr_t data,
                              std::span<const std::byte> bytes) override;
    std::vector<msg::DesktopWindow> desktopWindows() override;
    bool bringToFront(const msg::DesktopWindow& window, bool restore) override;
    std::string exportedHandle(msg::WindowHandle window) override;

private:
    explicit X11Display(::Display* dpy);

    Surface* find(msg::WindowHandle window);
    Surface* findX(::Window xid);
    bool onOwnThread() const;
    bool windowManagerRunning();
    void readWindowState(Surface& s);

    // Reads and turns into messages everything the connection holds.
    void pump();
    void handle(XEvent& ev);
    void handleButton(Surface& s, const XButtonEvent& ev, bool press);
    void handleKey(Surface& s, XKeyEvent& ev, bool press);
    void handleConfigure(Surface& s, const XConfigureEvent& ev);
    void handleClientMessage(const XClientMessageEvent& ev);
    void handleCopyData(const XClientMessageEvent& ev);
    void postInput(const Surface& s, std::uint32_t message, msg::WParam wParam, msg::LParam lParam, int rootX,
                   int rootY);
    void trackModifiers(unsigned int state);
    void postSetCursor(const Surface& s, int rootX, int rootY);
    void keyboardChanged();
    // After every operation: flushes requests and wakes the loop when replies brought events along.
    void settle();
    void connectionLost();
    msg::Rect desktopWorkArea();

    bool putPixels(Surface& s, const msg::PixelView& pixels, int toX, int toY, int w, int h, int fromX,
                   int fromY);
    void dropShm(Surface& s);
    Cursor cursorFor(msg::PointerShape shape);
    void applySizeHints(Surface& s);
    void setNetWmState(Surface& s, bool add, Atom first, Atom second);

    ::Display* dpy_ = nullptr;
    int screen_ = 0;
    ::Window root_ = 0;
    Atoms atoms_{};
    std::uint32_t thread_ = 0;
    int descriptorId_ = 0;
    int kickId_ = 0;
    int kickFd_ = -1;
    bool lost_ = false;
    bool lostReported_ = false;
    bool pumping_ = false;
    bool randr15_ = false;
    KeySym lastKeySym_ = NoSymbol;
    msg::FrameExtents extents_;
    bool shmAvailable_ = false;
    int shmEvent_ = 0;
    bool randr_ = false;
    int randrEvent_ = 0;
    int xkbEvent_ = -1;
    bool appActive_ = false;
    XIM im_ = nullptr;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Surface>> surfaces_;
    std::unordered_map<::Window, Surface*> byXid_;
    msg::WindowHandle capture_;
    msg::WindowHandle focus_;
    std::unordered_map<int, Cursor> cursors_;
    Cursor blank_ = 0;
    // Keyboard state from events.
    std::unordered_set<unsigned int> keysDown_;  // X key codes
    unsigned int modifierState_ = 0;
    // Single-instance markers of this process: marker window to receiving window.
    struct Marker {
        Atom selection;
        ::Window window;
        msg::WindowHandle receiver;
    };
    std::vector<Marker> markers_;
    std::uint32_t copySerial_ = 0;
    std::vector<EventFilter*> filters_;
    std::shared_ptr<DataTransfer> transfer_;
};

}  // namespace os::x11
