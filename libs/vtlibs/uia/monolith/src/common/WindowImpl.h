#pragma once
// The platform window object behind a framework window: the interface the window object forwards
// to, with the defaults the platform levels may keep.
#include <cstdint>

#include "os/msg/Cursor.h"
#include "os/msg/Message.h"
#include "vt/gp/Rect.h"
#include "vt/gp/Region.h"
#include "vt/uia/Window.h"

namespace VT::UIA {
class Picture;
class HMenu;
}  // namespace VT::UIA

namespace VT::UIA::DETAIL {

class WindowImpl {
public:
    explicit WindowImpl(WindowBase& owner) : owner_(&owner) {}
    virtual ~WindowImpl() = default;
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    virtual bool updateLayered(const Picture& picture) = 0;
    virtual bool isVisible() = 0;
    virtual void setTitle(const char* utf8) = 0;
    virtual void setMenuBar(HMenu* menu) = 0;
    virtual void setIcon(const void* module, std::int32_t iconId) = 0;
    virtual void setCursor(os::msg::CursorHandle cursor) = 0;
    virtual void resetCursor() = 0;
    virtual void show(bool visible) = 0;
    virtual void raise() = 0;
    virtual void destroy() = 0;
    virtual void maximize() {}
    virtual void minimize() {}
    virtual void restore() {}
    // When normal: the preferred client size (QueryPreferredSize), when the window answers it.
    virtual void zoom();
    virtual bool isMaximized() { return false; }
    virtual bool isMinimized() { return false; }
    virtual bool isNormal() { return !isMaximized() && !isMinimized(); }
    virtual bool isAtPreferredSize();
    virtual void invalidate() = 0;
    virtual void invalidateRect(const GP::Rect& rect) = 0;
    // Every rectangle of the region; a region without rectangles but with bounds invalidates them.
    virtual void invalidateRegion(const GP::Region& region);
    virtual void update() = 0;
    virtual void getFrame(GP::Rect& out, bool client) = 0;
    virtual void setFrame(const GP::Rect& frame, bool client) = 0;
    virtual void getPosition(GP::Point& out, bool client);
    virtual void setPosition(const GP::Point& point, bool client);
    virtual void getSize(GP::Point& out, bool client);
    virtual void setSize(const GP::Point& size, bool client);
    virtual float getBackingScale() { return 1.0f; }
    // The frame (or client area) of the normal place: where a maximised or minimised window returns.
    virtual void getNormalFrame(GP::Rect& out, bool client) { getFrame(out, client); }
    virtual void setNormalFrame(const GP::Rect& frame, bool client) { setFrame(frame, client); }
    virtual void getPlacement(WindowPlacement&) {}
    virtual void setPlacement(const WindowPlacement&) {}
    virtual void enterFullScreen() {}
    virtual bool isFullScreen() { return false; }
    virtual void leaveFullScreen() {}
    // Shows the window inside `parent`'s client area, or as a top-level window again for null.
    virtual void setParent(WindowBase*) {}
    virtual void clientToScreenRect(GP::Rect& rect) = 0;
    virtual void clientToScreen(GP::Point& point) = 0;
    virtual void screenToClient(GP::Point& point) = 0;
    virtual void setFocus() = 0;
    virtual bool hasNativeWindow() { return false; }
    virtual void setReportNonClientClicks(bool) {}
    virtual void startRawCapture() {}
    virtual void stopRawCapture() {}
    virtual void setSystemCharsAsText(bool) {}
    virtual void setTitleModified(bool modified) = 0;
    // To the window object; unconsumed and with alsoApp, to the application.
    virtual bool sendEvent(std::int32_t code, void* data, bool alsoApp);

    WindowBase* owner() const { return owner_; }
    void clearOwner() { owner_ = nullptr; }
    std::uint8_t autoDelete = 0;
    std::int32_t dispatchDepth = 0;

    static void setOwnerImplFor(WindowBase& owner, WindowImpl* impl) { owner.impl_ = impl; }

protected:
    // The window object's fields, which the platform objects keep in step.
    static void setOwnerLayered(WindowBase& owner) { owner.layered_ = owner.transparent_ = 1; }
    static void setOwnerParent(WindowBase& owner, WindowBase* parent) { owner.parent_ = parent; }
    static std::uint8_t ownerAutoDelete(const WindowBase& owner) { return owner.autoDelete_; }

private:
    WindowBase* owner_;
};

// Raises the dispatch depth for the length of a call, so the platform object outlives a window
// destroyed from inside it.
class DispatchScope {
public:
    explicit DispatchScope(WindowImpl* impl);
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    WindowImpl* impl_;
};

// Made by the platform folder: a standalone window's platform object and its system window.
bool createStandaloneWindow(StandaloneWindow& window, const WindowCreationParams& params);
os::msg::WindowHandle systemWindowOf(const WindowBase& window);

}  // namespace VT::UIA::DETAIL
