// The platform window objects: a window of the message core, made visible through the display.
#include "osimpl/WindowImplWin32.h"

#include <algorithm>
#include <cmath>

#include "common/WindowClasses.h"
#include "os/msg/Menu.h"
#include "os/msg/Paint.h"
#include "os/msg/Window.h"
#include "os/res/IconFile.h"
#include "os/res/Resource.h"
#include "osimpl/DropTargetImplWin32.h"
#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Menu.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"
#include "vt/uia/ScreenScaling.h"

namespace VT::UIA::DETAIL {
namespace {

constexpr std::uint32_t childStyle = 0x40000000;  // WS_CHILD
constexpr std::uint32_t popupStyle = 0x80000000;  // WS_POPUP
constexpr std::uint32_t fixedFrameStyle = 0x02CA0000;
constexpr std::uint32_t resizableStyle = 0x02CF0000;
constexpr std::int32_t defaultWidth = 640, defaultHeight = 480;

std::int32_t scaled(std::int32_t v, float scale) { return static_cast<std::int32_t>(std::lround(v * scale)); }

}  // namespace

WindowImplBaseWin32*& pendingCreation()
{
    static WindowImplBaseWin32* slot = nullptr;
    return slot;
}

WindowImplBaseWin32::WindowImplBaseWin32(WindowBase& owner) : WindowImpl(owner) {}

WindowImplBaseWin32::~WindowImplBaseWin32()
{
    if (pendingCreation() == this) {
        pendingCreation() = nullptr;
    }
}

os::msg::FrameExtents WindowImplBaseWin32::frame() const
{
    return os::msg::display().frameExtents(handle_, (style_ & popupStyle) != 0);
}

bool WindowImplBaseWin32::create(const WindowCreationParams& p, int kind, std::uint32_t style,
                                 std::uint32_t exStyle)
{
    if (pendingCreation()) {
        return false;
    }
    WindowBase& w = *owner();
    style_ = style;
    const bool layered = (p.style & WindowCreationParams::Layered) != 0;
    if (layered) {
        setOwnerLayered(w);
    }
    deferErase = (p.style & WindowCreationParams::DeferEraseOnMove) != 0;
    autoDelete = ownerAutoDelete(w);
    if (p.flags & WindowCreationParams::BackgroundGiven) {
        hasBackground = true;
        // COLORREF is 0x00BBGGRR; 0 stands for the system's window colour.
        const std::uint32_t c = p.background & 0xFFFFFF;
        background = c == 0 ? 0xFFFFFF : ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    os::msg::WindowHandle parentHandle;
    float scale = 1.0f;
    if (p.flags & WindowCreationParams::ParentGiven) {
        setOwnerParent(w, p.parent);
        if (p.parent && p.parent->getImpl()) {
            parentHandle = systemWindowOf(*p.parent);
            if (!os::msg::isWindow(parentHandle)) {
                return false;
            }
            scale = windowScale(parentHandle);
        }
    }

    const os::msg::FrameExtents fx = os::msg::display().frameExtents({}, (style & popupStyle) != 0);
    std::int32_t clientW = defaultWidth, clientH = defaultHeight;
    if (p.flags & WindowCreationParams::SizeGiven) {
        const std::int32_t width = scaled(p.rect.right - p.rect.left, scale);
        const std::int32_t height = scaled(p.rect.bottom - p.rect.top, scale);
        const bool client = (p.flags & WindowCreationParams::ClientSize) != 0;
        clientW = std::max(1, client ? width : width - fx.left - fx.right);
        clientH = std::max(1, client ? height : height - fx.top - fx.bottom);
    }
    os::msg::SurfaceSpec spec;
    if (p.flags & WindowCreationParams::PositionGiven) {
        std::int32_t x = p.rect.left, y = p.rect.top;  // the frame's corner
        if (p.flags & WindowCreationParams::ClientPosition) {
            x -= fx.left;
            y -= fx.top;
        }
        if (!(style & childStyle)) {
            const os::msg::Rect work = os::msg::display().workArea();
            x = std::max(std::min(x, work.right), work.left);
            y = std::max(std::min(y, work.bottom), work.top);
        }
        spec.positionGiven = true;
        spec.client = os::msg::Rect{x + fx.left, y + fx.top, x + fx.left + clientW, y + fx.top + clientH};
    } else {
        spec.client = os::msg::Rect{0, 0, clientW, clientH};
    }
    if (p.flags & WindowCreationParams::TitleGiven) {
        title_ = p.title.empty() ? std::string() : std::string(p.title.data());
        hasTitle_ = true;
    }
    spec.title = title_;
    spec.fixedSize = (style & 0x00040000) == 0;  // without WS_THICKFRAME the user cannot resize
    spec.frameless = (style & popupStyle) != 0;
    spec.layered = layered;
    spec.background = hasBackground ? background : 0xFFFFFF;

    pendingCreation() = this;
    // A handler that destroys the window during its creation must not delete this object under
    // the call: the failed creation is then left to the caller.
    const DispatchScope creating(this);
    const os::msg::WindowHandle created = os::msg::createWindow(os::msg::CreateWindowArgs{
        .exStyle = exStyle,
        .className = windowClassName(kind),
        .title = title_,
        .style = style,
        .x = spec.client.left,
        .y = spec.client.top,
        .width = clientW,
        .height = clientH,
        .parent = parentHandle,
    });
    if (pendingCreation() == this) {
        pendingCreation() = nullptr;
    }
    if (!created || created != handle_) {
        return false;
    }
    if (!(style & childStyle)) {
        os::msg::display().createSurface(created, spec);
    }
    // The system-menu items the framework answers itself (a window manager's own menu cannot carry them).
    if (p.style & (WindowCreationParams::ZoomWindowItem | WindowCreationParams::ShowToolbarItem)) {
        const os::msg::MenuHandle system = os::msg::systemMenu(created);
        os::msg::appendMenu(system, os::msg::mf::separator, 0, {});
        if (p.style & WindowCreationParams::ShowToolbarItem) {
            os::msg::appendMenu(system, 0, 30311, "Show &Toolbar");
        }
        if (p.style & WindowCreationParams::ZoomWindowItem) {
            os::msg::appendMenu(system, 0, 30301, "&Zoom Window");
        }
    }
    if (p.style & WindowCreationParams::DropTarget) {
        dropTarget = std::make_unique<DropTargetImplWin32>(*this);
    }
    return true;
}

bool WindowImplBaseWin32::updateLayered(const Picture& picture)
{
    if (!picture.getPixels()) {
        return true;
    }
    // Premultiplied into a buffer of its own: alpha unchanged, each colour channel x alpha / 255.
    const std::int32_t W = picture.getWidth(), H = picture.getHeight();
    std::vector<std::uint32_t> pre(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    const std::uint32_t* src = picture.getPixels();
    for (std::size_t i = 0; i < pre.size(); ++i) {
        const std::uint32_t p = src[i], a = p >> 24;
        pre[i] = (a << 24) | ((((p >> 16) & 0xFF) * a / 255) << 16) | ((((p >> 8) & 0xFF) * a / 255) << 8) |
                 ((p & 0xFF) * a / 255);
    }
    os::msg::display().updateLayered(
        handle_, os::msg::PixelView{reinterpret_cast<const std::uint8_t*>(pre.data()), W, H, W * 4});
    return true;
}

bool WindowImplBaseWin32::isVisible() { return os::msg::display().state(handle_).visible; }

void WindowImplBaseWin32::setTitle(const char* utf8)
{
    title_ = utf8 ? utf8 : "";
    hasTitle_ = true;
    const std::string shown = titleModified ? title_ + "*" : title_;
    os::msg::setWindowTitle(handle_, shown);
    os::msg::display().setTitle(handle_, shown);
}

void WindowImplBaseWin32::setMenuBar(HMenu* menu)
{
    if (style_ & childStyle) {
        return;
    }
    GP::Point client;
    getSize(client, true);
    const os::msg::MenuHandle previous = os::msg::windowMenu(handle_);
    menuBar = menu;
    os::msg::setMenu(handle_, menu ? menu->getHandle() : os::msg::MenuHandle{});
    if (previous) {
        os::msg::destroyMenu(previous);
    } else {
        // A first menu bar keeps the client area as it was (no desktop here draws one above it).
        setSize(client, true);
    }
}

// Every size the icon file holds goes to the desktop, which picks what it shows where (the big and
// the small icon alike); a missing or unreadable icon leaves the icons as they are.
void WindowImplBaseWin32::setIcon(const void* module, std::int32_t iconId)
{
    if (iconId < 1 || iconId > 0xFFFF) {
        return;
    }
    const auto file = os::res::findResource(static_cast<os::res::ModuleHandle>(module),
                                            os::res::ResourceId(static_cast<std::uint16_t>(iconId)),
                                            os::res::ResourceId(os::res::typeIcon));
    if (!file) {
        return;
    }
    std::vector<os::msg::IconImage> icons;
    for (os::res::IconFileImage& image : os::res::readIconFile(*file)) {
        if (image.png.empty()) {
            icons.push_back(os::msg::IconImage{image.width, image.height, std::move(image.pixels)});
            continue;
        }
        GP::MemoryStorage storage;
        storage.openOnMemory(image.png.data(), static_cast<std::uint32_t>(image.png.size()));
        GP::Stream stream(&storage);
        Picture picture;
        if (loadPng(picture, stream, false) && picture.getWidth() > 0 && picture.getHeight() > 0) {
            const std::uint32_t* p = picture.getPixels();
            icons.push_back(os::msg::IconImage{
                picture.getWidth(), picture.getHeight(),
                std::vector<std::uint32_t>(p, p + static_cast<std::size_t>(picture.getWidth()) *
                                                      picture.getHeight())});
        }
    }
    if (!icons.empty()) {
        os::msg::display().setIcons(handle_, icons);
    }
}

void WindowImplBaseWin32::setCursor(os::msg::CursorHandle c)
{
    cursor = c;
    os::msg::setCursor(c);
}

void WindowImplBaseWin32::resetCursor()
{
    if (cursor) {
        cursor = {};
        os::msg::setCursor(os::msg::loadCursor(os::msg::idc::arrow));
    }
}

void WindowImplBaseWin32::show(bool visible)
{
    os::msg::display().show(handle_, visible ? os::msg::Show::showNoActivate : os::msg::Show::hide);
}

void WindowImplBaseWin32::raise() { os::msg::display().raise(handle_, false); }

void WindowImplBaseWin32::destroy()
{
    if (handle_) {
        os::msg::destroyWindow(handle_);
    }
}

void WindowImplBaseWin32::maximize() { os::msg::display().show(handle_, os::msg::Show::maximize); }
void WindowImplBaseWin32::minimize() { os::msg::display().show(handle_, os::msg::Show::minimize); }
void WindowImplBaseWin32::restore() { os::msg::display().show(handle_, os::msg::Show::restore); }
bool WindowImplBaseWin32::isMaximized() { return os::msg::display().state(handle_).maximized; }
bool WindowImplBaseWin32::isMinimized() { return os::msg::display().state(handle_).minimized; }

void WindowImplBaseWin32::invalidate() { os::msg::invalidateRect(handle_, nullptr, false); }

void WindowImplBaseWin32::invalidateRect(const GP::Rect& rect)
{
    const float s = windowScale(handle_);
    const os::msg::Rect r{scaled(rect.left, s), scaled(rect.top, s), scaled(rect.right, s),
                          scaled(rect.bottom, s)};
    os::msg::invalidateRect(handle_, &r, false);
}

void WindowImplBaseWin32::update() { os::msg::updateWindow(handle_); }

void WindowImplBaseWin32::getFrame(GP::Rect& out, bool client)
{
    os::msg::Rect c;
    if (!os::msg::display().clientOnScreen(handle_, c)) {
        os::msg::Rect local;
        os::msg::clientRect(handle_, local);
        c = local;
    }
    if (client) {
        out = GP::Rect{c.left, c.top, c.right, c.bottom};
        return;
    }
    const os::msg::FrameExtents f = frame();
    out = GP::Rect{c.left - f.left, c.top - f.top, c.right + f.right, c.bottom + f.bottom};
}

void WindowImplBaseWin32::setFrame(const GP::Rect& frameRect, bool client)
{
    if (!isNormal()) {
        // A maximised or minimised window keeps its state: the frame is where it returns to.
        setNormalFrame(frameRect, client);
        SizeStateEventData state{0};
        sendEvent(EventCode::Resized, &state, false);
        return;
    }
    const os::msg::FrameExtents f = frame();
    GP::Rect c = frameRect;
    if (!client) {
        c = GP::Rect{c.left + f.left, c.top + f.top, c.right - f.right, c.bottom - f.bottom};
    }
    os::msg::display().setClientOnScreen(handle_, os::msg::Rect{c.left, c.top, c.right, c.bottom}, true,
                                         true);
}

void WindowImplBaseWin32::setPosition(const GP::Point& point, bool client)
{
    const os::msg::FrameExtents f = frame();
    GP::Point corner = point;
    if (client) {
        corner = GP::Point{point.x - f.left, point.y - f.top};
    }
    if (style_ & childStyle) {
        const float b = getBackingScale();
        corner = GP::Point{scaled(point.x, b), scaled(point.y, b)};
    } else {
        // At least 4 pixels inside the right and bottom edges of the work area that holds the corner.
        const MonitorInfo m = nearestMonitor(corner);
        if (m.valid) {
            corner.x = std::min(corner.x, m.work.right - 4);
            corner.y = std::min(corner.y, m.work.bottom - 4);
        }
    }
    if (!isNormal()) {
        GP::Rect normal;
        getNormalFrame(normal, false);
        setNormalFrame(GP::Rect{corner.x, corner.y, corner.x + (normal.right - normal.left),
                                corner.y + (normal.bottom - normal.top)},
                       false);
        return;
    }
    os::msg::display().setClientOnScreen(handle_, os::msg::Rect{corner.x + f.left, corner.y + f.top, 0, 0},
                                         true, false);
}

void WindowImplBaseWin32::getSize(GP::Point& out, bool client)
{
    GP::Rect f;
    getFrame(f, client);
    const float s = windowScale(handle_);
    out = GP::Point{static_cast<std::int32_t>(std::lround((f.right - f.left) / s)),
                    static_cast<std::int32_t>(std::lround((f.bottom - f.top) / s))};
}

void WindowImplBaseWin32::setSize(const GP::Point& size, bool client)
{
    const float s = windowScale(handle_);
    std::int32_t w = scaled(size.x, s), h = scaled(size.y, s);
    if (!client) {
        const os::msg::FrameExtents f = frame();
        w -= f.left + f.right;
        h -= f.top + f.bottom;
    }
    if (!isNormal()) {
        GP::Rect normal;
        getNormalFrame(normal, true);
        setNormalFrame(GP::Rect{normal.left, normal.top, normal.left + w, normal.top + h}, true);
        SizeStateEventData state{0};
        sendEvent(EventCode::Resized, &state, false);
        return;
    }
    os::msg::display().setClientOnScreen(handle_, os::msg::Rect{0, 0, w, h}, false, true);
}

float WindowImplBaseWin32::getBackingScale() { return backingScale(handle_); }

void WindowImplBaseWin32::clientToScreenRect(GP::Rect& rect)
{
    GP::Point topLeft{rect.left, rect.top};
    GP::Point bottomRight{rect.right, rect.bottom};
    clientToScreen(topLeft);
    clientToScreen(bottomRight);
    rect = GP::Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void WindowImplBaseWin32::clientToScreen(GP::Point& point)
{
    os::msg::Rect c;
    if (os::msg::display().clientOnScreen(handle_, c)) {
        point = GP::Point{point.x + c.left, point.y + c.top};
    }
}

void WindowImplBaseWin32::screenToClient(GP::Point& point)
{
    os::msg::Rect c;
    if (os::msg::display().clientOnScreen(handle_, c)) {
        point = GP::Point{point.x - c.left, point.y - c.top};
    }
}

void WindowImplBaseWin32::setFocus() { os::msg::display().setFocus(handle_); }

void WindowImplBaseWin32::setTitleModified(bool modified)
{
    if (modified == titleModified) {
        return;
    }
    titleModified = modified;
    if (!hasTitle_) {
        title_ = os::msg::windowTitle(handle_);
        hasTitle_ = true;
    }
    setTitle(title_.c_str());
}

void WindowImplBaseWin32::attach(os::msg::WindowHandle handle) { handle_ = handle; }

os::msg::LResult WindowImplBaseWin32::defaultProc(std::uint32_t message, os::msg::WParam wParam,
                                                  os::msg::LParam lParam)
{
    return os::msg::defWindowProc(handle_, message, wParam, lParam);
}

void WindowImplWin32::attach(os::msg::WindowHandle handle)
{
    if (!handle) {
        // The drop target is revoked while the handle is still known.
        dropTarget.reset();
    }
    WindowImplBaseWin32::attach(handle);
    if (handle) {
        paintContext = std::make_unique<DeviceContext>();
    } else {
        paintContext.reset();
    }
}

// Raw mouse input has no counterpart on this display: the capture alone is taken.
void WindowImplWin32::startRawCapture()
{
    if (os::msg::display().capture() != handle_) {
        os::msg::display().setCapture(handle_);
    }
    capture = true;
}

void WindowImplWin32::stopRawCapture()
{
    capture = false;
    if (os::msg::display().capture() == handle_) {
        os::msg::display().releaseCapture();
    }
}

bool createStandaloneWindow(StandaloneWindow& window, const WindowCreationParams& params)
{
    auto* impl = new StandaloneWindowImpl(window);
    WindowImpl::setOwnerImplFor(window, impl);
    const bool frameless = (params.style & WindowCreationParams::FramelessPopup) != 0;
    const std::uint32_t style =
        frameless ? popupStyle
                  : ((params.style & WindowCreationParams::FixedFrame) ? fixedFrameStyle : resizableStyle);
    if (!impl->create(params, frameless ? WindowKind::Frameless : WindowKind::Normal, style,
                      (params.style & WindowCreationParams::Layered) ? 0x00080000u : 0u)) {
        // No system window: the window object stays without a platform object (also when one
        // came and went during the creation).
        if (window.getImpl() == impl || impl->destroyed) {
            WindowImpl::setOwnerImplFor(window, nullptr);
            delete impl;
        }
        return false;
    }
    if (Application* app = Application::getInstance()) {
        app->setMainWindow(&window);
        if (app->getMenuBar().isValid()) {
            impl->setMenuBar(&app->getMenuBar());
        }
    }
    return true;
}

os::msg::WindowHandle systemWindowOf(const WindowBase& window)
{
    auto* impl = dynamic_cast<WindowImplBaseWin32*>(window.getImpl());
    return impl ? impl->handle() : os::msg::WindowHandle{};
}

}  // namespace VT::UIA::DETAIL
