#pragma once
// Framework windows: the portable window object that applications and the widget library derive
// from, and its top-level kind. Each forwards its operations to its platform object, which owns the
// system window, turns its messages into events (EventCode.h) and deletes itself, and when asked the
// window object too, once the system window is gone. UI thread only.
#include <cstdint>
#include <vector>

#include "os/msg/Cursor.h"
#include "vt/gp/Rect.h"
#include "vt/gp/Region.h"
#include "vt/uia/EventTarget.h"

namespace VT::UIA {

class Picture;
class WindowBase;
namespace DETAIL {
class WindowImpl;
}

// Filled by the caller, read once by creation.
struct WindowCreationParams {
    enum Flag : std::uint32_t {
        SizeGiven = 0x1,
        PositionGiven = 0x2,
        ClientSize = 0x4,
        ClientPosition = 0x8,
        TitleGiven = 0x10,
        BackgroundGiven = 0x20,
        ParentGiven = 0x40,
    };
    enum Style : std::uint32_t {
        FixedFrame = 0x1,
        FramelessPopup = 0x80,
        DropTarget = 0x400,
        Layered = 0x1000,
        DeferEraseOnMove = 0x4000,
        ZoomWindowItem = 0x20000,
        ShowToolbarItem = 0x40000,
    };

    std::uint32_t flags = 0;
    std::uint32_t style = 0;
    GP::Rect rect;                 // logical units
    std::vector<char> title;       // NUL-terminated UTF-8
    std::uint32_t background = 0;  // COLORREF 0x00BBGGRR; 0: the system's window colour
    WindowBase* parent = nullptr;

    // Copies the text with its NUL and sets TitleGiven.
    void setTitle(const char* text);
};

// Where a top-level window is and how it shows, for saving and restoring it (getPlacement and
// setPlacement of its platform object). Pixels of the screen.
struct WindowPlacement {
    enum ShowState : std::int32_t { Hidden = 0, Normal = 1, Minimized = 2, Maximized = 3 };
    enum Layer : std::int32_t {
        LayerNormal = 0,
        LayerMdiChild = 3,
        LayerTopmost = 4,
        LayerToolPopup = 5,
        LayerNonActivatingToolPopup = 10,
    };
    // A coordinate at or below this is not given when setting.
    static constexpr std::int32_t notGiven = -9999;

    std::int32_t showState = Hidden;
    std::int32_t x = 0, y = 0;           // the frame's corner in the normal (restored) place
    std::int32_t width = 0, height = 0;  // the client size there; 0 when setting: not given
    std::int32_t minimizedX = -1, minimizedY = -1;
    std::int32_t layer = LayerNormal;  // reported only
    std::int32_t windowsAbove = 0;     // visible windows directly above it; reported only
};

class WindowBase : public EventTarget {
public:
    WindowBase() = default;
    // Deletes the platform object (not the system window): destroy first, or leave it to auto-delete.
    ~WindowBase() override;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    bool handleEvent(std::int32_t code, void* data) override;
    // Shows `cursor` over the client area from now on, or the class cursor again.
    virtual void setCursor(os::msg::CursorHandle cursor);
    virtual void resetCursor();
    // A window that answers true gets no key events.
    virtual bool isKeyboardPassThrough() const { return false; }

    void invalidate();
    void invalidateRegion(const GP::Region& region);
    bool isVisible() const;
    bool isLayered() const { return layered_ != 0; }
    bool isTransparent() const { return transparent_ != 0; }
    bool updateLayered(const Picture& picture);
    float getBackingScale() const;
    // Width and height (client area with `client`), logical units; 0 x 0 without a system window.
    GP::Point getSize(bool client) const;
    void setAutoDelete(bool on);
    bool getAutoDelete() const { return autoDelete_ != 0; }
    // From the program's resources; a missing icon leaves the icons as they are.
    void setIcon(const void* module, std::int32_t iconId);
    // Showing a hidden window first sends it EventCode::AboutToShow.
    void show(bool visible);
    void clientToScreen(GP::Point& point) const;
    void clientToScreenRect(GP::Rect& rect) const;
    void destroy();
    // Every pointer event goes to this window, wherever the pointer is, until stopRawCapture (or a
    // button's release, or another window taking the capture, which sends EventCode::CaptureLost).
    void startRawCapture();
    void stopRawCapture();
    // Asks for the keyboard focus; the window hears EventCode::FocusIn when it gets it.
    void setFocus();

    DETAIL::WindowImpl* getImpl() const { return impl_; }
    WindowBase* getParent() const { return parent_; }

private:
    friend class DETAIL::WindowImpl;
    DETAIL::WindowImpl* impl_ = nullptr;
    WindowBase* parent_ = nullptr;
    std::uint8_t autoDelete_ = 0;
    std::uint8_t layered_ = 0;
    std::uint8_t transparent_ = 0;
};

class Window : public WindowBase {};
class MainWindow : public Window {};

// The top-level window; the widget library's window template derives from it.
class StandaloneWindow : public MainWindow {
public:
    // Creates the platform object and the system window, becomes the application's main window and
    // installs the application's menu bar; false when no system window came of it.
    bool create(const WindowCreationParams& params);

    // WindowDestroyed: the application forgets it as its main window and, unless a quit is under way,
    // is asked to quit. CloseRequest: the application's quit question decides. Drag-and-drop events
    // go to the application's window-event handler.
    bool handleEvent(std::int32_t code, void* data) override;

    std::uintptr_t getBackReference() const { return backReference_; }
    void setBackReference(std::uintptr_t value) { backReference_ = value; }

private:
    std::uintptr_t backReference_ = 0;
};

}  // namespace VT::UIA
