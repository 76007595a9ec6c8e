#pragma once
// The platform window objects over windows of the message core with a surface on the display.
#include <memory>
#include <string>

#include "common/WindowImpl.h"
#include "os/msg/Display.h"
#include "os/msg/Menu.h"
#include "vt/uia/DeviceContext.h"

namespace VT::UIA::DETAIL {

class DropTargetImplWin32;

class WindowImplBaseWin32 : public WindowImpl {
public:
    explicit WindowImplBaseWin32(WindowBase& owner);
    ~WindowImplBaseWin32() override;

    // Creates the system window of `kind` (WindowClasses.h); false when none came of it.
    bool create(const WindowCreationParams& params, int kind, std::uint32_t style, std::uint32_t exStyle);

    bool updateLayered(const Picture& picture) override;
    bool isVisible() override;
    void setTitle(const char* utf8) override;
    void setMenuBar(HMenu* menu) override;
    void setIcon(const void* module, std::int32_t iconId) override;
    void setCursor(os::msg::CursorHandle cursor) override;
    void resetCursor() override;
    void show(bool visible) override;
    void raise() override;
    void destroy() override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    bool isMaximized() override;
    bool isMinimized() override;
    void invalidate() override;
    void invalidateRect(const GP::Rect& rect) override;
    void update() override;
    void getFrame(GP::Rect& out, bool client) override;
    void setFrame(const GP::Rect& frame, bool client) override;
    void setPosition(const GP::Point& point, bool client) override;
    void getSize(GP::Point& out, bool client) override;
    void setSize(const GP::Point& size, bool client) override;
    float getBackingScale() override;
    void getNormalFrame(GP::Rect& out, bool client) override;
    void setNormalFrame(const GP::Rect& frame, bool client) override;
    void getPlacement(WindowPlacement& out) override;
    void setPlacement(const WindowPlacement& placement) override;
    void setParent(WindowBase* parent) override;
    void clientToScreenRect(GP::Rect& rect) override;
    void clientToScreen(GP::Point& point) override;
    void screenToClient(GP::Point& point) override;
    void setFocus() override;
    bool hasNativeWindow() override { return true; }
    void setTitleModified(bool modified) override;

    // The handle arrives with the window's first message and leaves on its last.
    virtual void attach(os::msg::WindowHandle handle);
    virtual os::msg::LResult defaultProc(std::uint32_t message, os::msg::WParam wParam,
                                         os::msg::LParam lParam);

    os::msg::WindowHandle handle() const { return handle_; }
    // The desktop's frame around the client area, as the window's style has it.
    os::msg::FrameExtents frameOf() const { return frame(); }
    std::uint32_t styleBits() const { return style_; }

    // State the message router keeps.
    bool destroyed = false;
    bool capture = false;
    bool titleModified = false;
    bool deferErase = false;
    bool raiseOnRightClick = true;
    os::msg::CursorHandle cursor;
    HMenu* menuBar = nullptr;
    bool hasBackground = false;
    std::uint32_t background = 0;  // 0x00RRGGBB
    std::int32_t lastX = 0, lastY = 0;
    bool pointerInside = false;
    std::int32_t pendingAcceleratorKey = 0;
    std::int32_t lastModifiers = 0;
    std::int32_t warpX = 0, warpY = 0;
    bool reportNonClientClicks = false;
    bool systemCharsAsText = false;
    char16_t pendingHighSurrogate = 0;  // the first half of a character beyond the BMP
    std::unique_ptr<DeviceContext> paintContext;
    std::unique_ptr<DropTargetImplWin32>
        dropTarget;  // with the drop-target style, while the system window lives

protected:
    os::msg::FrameExtents frame() const;
    os::msg::WindowHandle handle_;
    os::msg::Point minimizedPosition_{-1, -1};  // as last set: this desktop places icons itself
    std::uint32_t style_ = 0;
    std::string title_;
    bool hasTitle_ = false;
};

class WindowImplWin32 : public WindowImplBaseWin32 {
public:
    using WindowImplBaseWin32::WindowImplBaseWin32;
    void setReportNonClientClicks(bool on) override { reportNonClientClicks = on; }
    void startRawCapture() override;
    void stopRawCapture() override;
    void setSystemCharsAsText(bool on) override { systemCharsAsText = on; }
    void attach(os::msg::WindowHandle handle) override;
};

class MainWindowImplWin32 : public WindowImplWin32 {
public:
    using WindowImplWin32::WindowImplWin32;
};

// A top-level window that can go full screen and carry a tool-bar window along its top.
class StandaloneWindowImpl : public MainWindowImplWin32 {
public:
    using MainWindowImplWin32::MainWindowImplWin32;

    void enterFullScreen() override;
    bool isFullScreen() override { return fullScreen; }
    void leaveFullScreen() override;
    // A resize the window's own handler left alone fits a visible tool bar to the new width.
    os::msg::LResult defaultProc(std::uint32_t message, os::msg::WParam wParam,
                                 os::msg::LParam lParam) override;
    // Gives the tool-bar window the client width and keeps its own height.
    void fitToolBar(std::int32_t width);
    // The window that fitToolBar keeps across the top (not owned), or none.
    void setToolBar(WindowBase* window) { toolBar = window; }

    WindowBase* toolBar = nullptr;
    os::msg::MenuHandle savedMenu;
    std::uint32_t savedStyle = 0;
    bool fullScreen = false;
    GP::Rect savedClient;
};

// The pending-creation slot: the object whose system window is being created.
WindowImplBaseWin32*& pendingCreation();

// The router: one message of a framework window, with its platform object.
os::msg::LResult routeMessage(WindowImplBaseWin32& impl, std::uint32_t message, os::msg::WParam wParam,
                              os::msg::LParam lParam);

// Key tables (KeyTables.cpp).
void buildKeyTables();
void rebuildLayoutKeys();
std::int32_t translateKey(std::uint32_t virtualKey, os::msg::LParam lParam, std::int32_t& physical,
                          bool store);
std::int32_t getModifiers();

}  // namespace VT::UIA::DETAIL
