// The common procedure of the framework's window classes and the message router: window messages
// become the framework's events.
#include <algorithm>
#include <cmath>

#include "common/WindowClasses.h"
#include "os/msg/Display.h"
#include "os/msg/Menu.h"
#include "os/msg/Paint.h"
#include "os/msg/Window.h"
#include "osimpl/WindowImplWin32.h"
#include "vt/gp/Utf.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Menu.h"
#include "vt/uia/ScreenScaling.h"

namespace VT::UIA::DETAIL {
namespace {

namespace wm = os::msg::wm;
using os::msg::LParam;
using os::msg::LResult;
using os::msg::WParam;

constexpr std::int32_t zoomWindowCommand = 30301;
constexpr std::int32_t showToolbarCommand = 30311;

std::int16_t lowSigned(LParam v) { return static_cast<std::int16_t>(v & 0xFFFF); }
std::int16_t highSigned(LParam v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }

std::int32_t unscale(std::int32_t v, float scale)
{
    return static_cast<std::int32_t>(std::lround(v / scale));
}

void trackModifiers(WindowImplBaseWin32& impl)
{
    const std::int32_t now = getModifiers();
    if (now != impl.lastModifiers) {
        impl.lastModifiers = now;
        ModifiersEventData data{now, 0};
        impl.sendEvent(EventCode::ModifiersChanged, &data, true);
    }
}

std::string utf8Of(char32_t c)
{
    std::u16string units;
    if (c >= 0x10000) {
        units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(c));
    }
    return GP::toUtf8(units);
}

// Command messages (menus, system menu items).
LResult routeCommand(WindowImplBaseWin32& impl, std::uint32_t message, WParam wParam, LParam lParam)
{
    const auto id = static_cast<std::int32_t>(wParam & 0xFFFF);
    if (message == wm::command) {
        CommandEventData data{id};
        return impl.sendEvent(EventCode::Command, &data, true) ? 0
                                                               : impl.defaultProc(message, wParam, lParam);
    }
    if (id == zoomWindowCommand) {
        if (!impl.isMaximized() && !impl.isMinimized()) {
            impl.zoom();
        }
        return 0;
    }
    if (id == showToolbarCommand) {
        CommandEventData data{id};
        impl.sendEvent(EventCode::Command, &data, false);
        return 0;
    }
    return impl.defaultProc(message, wParam, lParam);
}

// A menu about to open: the application may handle it whole, or item by item.
LResult routeMenuPopup(WindowImplBaseWin32& impl, WParam wParam, LParam lParam)
{
    HMenu menu{os::msg::MenuHandle{static_cast<std::uintptr_t>(wParam)}};
    MenuItemEventData whole{-1, &menu};
    if (impl.sendEvent(EventCode::MenuPopup, &whole, true)) {
        return 0;
    }
    const int count = os::msg::menuItemCount(menu.getHandle());
    bool answered = true;  // a menu without items, or whose last item was the zoom item
    for (int i = 0; i < count; ++i) {
        const std::uint32_t state =
            os::msg::menuState(menu.getHandle(), static_cast<std::uint32_t>(i), os::msg::mf::byPosition);
        if (state & (os::msg::mf::popup | os::msg::mf::separator)) {
            continue;
        }
        const std::int32_t id = os::msg::menuItemId(menu.getHandle(), i);
        MenuItemEventData item{id, &menu};
        answered = impl.sendEvent(EventCode::MenuItemUpdate, &item, true);
        if (id == zoomWindowCommand && !answered) {
            os::msg::enableMenuItem(menu.getHandle(), zoomWindowCommand,
                                    impl.isMaximized() || impl.isMinimized() ? os::msg::mf::grayed
                                                                             : os::msg::mf::enabled);
            answered = true;
        }
    }
    return answered ? 0 : impl.defaultProc(wm::initMenuPopup, wParam, lParam);
}

LResult routeMouse(WindowImplBaseWin32& impl, std::uint32_t message, WParam wParam, LParam lParam)
{
    os::msg::Display& display = os::msg::display();
    const float scale = windowScale(impl.handle());
    MouseEventData data;
    data.x = unscale(lowSigned(lParam), scale);
    data.y = unscale(highSigned(lParam), scale);
    data.modifiers = getModifiers();
    bool handled = false;
    switch (message) {
    case wm::mouseMove: {
        impl.lastX = data.x;
        impl.lastY = data.y;
        if (impl.capture && !os::msg::currentCursor()) {
            // A hidden pointer at an edge of the screens goes back to the centre, and the distance
            // travelled keeps adding up, so a drag never meets an edge.
            const os::msg::Point p = display.pointer();
            const GP::Rect all = monitorUnion();
            if (p.x <= all.left + 1 || p.y <= all.top + 1 || p.x >= all.right - 2 || p.y >= all.bottom - 2) {
                const os::msg::Rect primary = display.screen();
                const os::msg::Point centre{(primary.right - primary.left) / 2,
                                            (primary.bottom - primary.top) / 2};
                display.setPointer(centre);
                impl.warpX += p.x - centre.x;
                impl.warpY += p.y - centre.y;
            }
        }
        data.x = impl.lastX + impl.warpX;
        data.y = impl.lastY + impl.warpY;
        if (!impl.pointerInside) {
            impl.pointerInside = true;
            MouseEventData enter{data.x, data.y, data.modifiers, 0, 0};
            impl.sendEvent(EventCode::MouseEnter, &enter, false);
        }
        handled = impl.sendEvent(impl.capture ? EventCode::MouseDrag : EventCode::MouseMove, &data, false);
        break;
    }
    case wm::mouseWheel: {
        GP::Point at{lowSigned(lParam), highSigned(lParam)};
        impl.screenToClient(at);
        WheelEventData wheel{at.x, at.y, data.modifiers, static_cast<std::int16_t>((wParam >> 16) & 0xFFFF),
                             (data.modifiers & Modifier::Shift) ? 0 : 1};
        handled = impl.sendEvent(EventCode::MouseWheel, &wheel, false);
        break;
    }
    case wm::mouseLeave:
        impl.pointerInside = false;
        handled = impl.sendEvent(EventCode::MouseLeave, &data, false);
        break;
    default: {
        const std::uint32_t family = (message - wm::lButtonDown) / 3;  // left, right, middle
        const std::uint32_t kind = (message - wm::lButtonDown) % 3;    // press, release, double click
        static constexpr std::int32_t buttons[] = {MouseButton::Left, MouseButton::Right,
                                                   MouseButton::Middle};
        if (message == wm::rButtonDown && impl.raiseOnRightClick) {
            impl.raise();
        }
        if (kind == 1) {
            impl.capture = false;
            if (display.capture() == impl.handle()) {
                display.releaseCapture();
            }
            impl.warpX = impl.warpY = 0;
        } else {
            impl.warpX = impl.warpY = 0;
            if (display.capture() != impl.handle()) {
                display.setCapture(impl.handle());
            }
            impl.capture = true;
        }
        data.button = buttons[family];
        data.action =
            kind == 0 ? MouseAction::Press : (kind == 1 ? MouseAction::Release : MouseAction::DoubleClick);
        handled = impl.sendEvent(EventCode::MouseButton, &data, false);
        break;
    }
    }
    return handled ? 0 : impl.defaultProc(message, wParam, lParam);
}

LResult routeKey(WindowImplBaseWin32& impl, std::uint32_t message, WParam wParam, LParam lParam)
{
    const auto vkey = static_cast<std::uint32_t>(wParam);
    const bool alt = (lParam & os::msg::kf::altDown) != 0;
    auto keyDown = [&] {
        trackModifiers(impl);
        KeyEventData key;
        key.key = translateKey(vkey, lParam, key.physicalKey, false);
        key.firstPress = (lParam & os::msg::kf::repeat) ? 0 : 1;
        const bool handled = impl.sendEvent(EventCode::KeyDown, &key, true);
        if (!handled && key.firstPress) {
            impl.pendingAcceleratorKey = key.key;
        }
        return handled ? 0 : impl.defaultProc(message, wParam, lParam);
    };
    auto keyUp = [&] {
        KeyEventData key;
        key.key = translateKey(vkey, lParam, key.physicalKey, true);
        const bool handled = impl.sendEvent(EventCode::KeyUp, &key, true);
        trackModifiers(impl);
        return handled ? 0 : impl.defaultProc(message, wParam, lParam);
    };
    auto systemKey = [&] { return (alt && vkey != os::msg::vk::menu) || vkey == os::msg::vk::f1 + 9; };
    switch (message) {
    case wm::keyDown:
    case wm::imeKeyDown:
        return keyDown();
    case wm::keyUp:
    case wm::imeKeyUp:
        return keyUp();
    case wm::sysKeyDown:
        if (systemKey()) {
            return keyDown();
        }
        trackModifiers(impl);
        return impl.defaultProc(message, wParam, lParam);
    case wm::sysKeyUp:
        if (systemKey()) {
            return keyUp();
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::character:
    case wm::imeChar:
    case wm::sysChar: {
        if (message == wm::sysChar && !impl.systemCharsAsText) {
            return impl.defaultProc(message, wParam, lParam);
        }
        impl.pendingAcceleratorKey = 0;
        const auto unit = static_cast<char16_t>(wParam & 0xFFFF);
        // A character beyond the BMP comes as two units: the first waits for the second.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            impl.pendingHighSurrogate = unit;
            return 0;
        }
        char32_t c = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            c = impl.pendingHighSurrogate
                    ? 0x10000 + ((impl.pendingHighSurrogate - 0xD800) << 10) + (unit - 0xDC00)
                    : 0xFFFD;
        }
        impl.pendingHighSurrogate = 0;
        if (c > 31) {
            TextEventData text{utf8Of(c)};
            if (impl.sendEvent(EventCode::TextInput, &text, true)) {
                return 0;
            }
        }
        return impl.defaultProc(message, wParam, lParam);
    }
    case wm::deadChar:
        if (wParam != 0) {
            TextEventData text{utf8Of(static_cast<char32_t>(wParam & 0xFFFF))};
            impl.sendEvent(EventCode::DeadChar, &text, true);
        }
        return impl.defaultProc(message, wParam, lParam);
    default:
        return impl.defaultProc(message, wParam, lParam);
    }
}

LResult routePaint(WindowImplBaseWin32& impl, std::uint32_t message, WParam wParam, LParam lParam)
{
    os::msg::PaintInfo info;
    os::msg::beginPaint(impl.handle(), info);
    DeviceContext* dc = impl.paintContext.get();
    bool handled = false;
    if (dc) {
        dc->beginPaint(impl.handle(),
                       GP::Rect{info.paint.left, info.paint.top, info.paint.right, info.paint.bottom},
                       impl.getBackingScale(), windowScale(impl.handle()));
        handled = impl.sendEvent(EventCode::Paint, &dc, false);
        if (impl.paintContext) {
            impl.paintContext->endPaint();
        }
    }
    os::msg::endPaint(impl.handle(), info);
    return handled ? 0 : impl.defaultProc(message, wParam, lParam);
}

}  // namespace

LResult routeMessage(WindowImplBaseWin32& impl, std::uint32_t message, WParam wParam, LParam lParam)
{
    const bool keys = (message >= wm::keyDown && message <= wm::sysDeadChar) || message == wm::imeChar ||
                      message == wm::imeKeyDown || message == wm::imeKeyUp;
    if (keys) {
        if (impl.owner() && impl.owner()->isKeyboardPassThrough()) {
            return impl.defaultProc(message, wParam, lParam);
        }
        return routeKey(impl, message, wParam, lParam);
    }
    if ((message >= wm::mouseMove && message <= wm::mButtonDblClk) || message == wm::mouseWheel ||
        message == wm::mouseLeave) {
        return routeMouse(impl, message, wParam, lParam);
    }
    Application* app = Application::getInstance();
    switch (message) {
    case wm::create:
        impl.sendEvent(EventCode::WindowCreated, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::destroy:
        impl.sendEvent(EventCode::WindowDestroyed, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::close: {
        AllowEventData allow;
        impl.sendEvent(EventCode::CloseRequest, &allow, false);
        return allow.allow == 1 ? impl.defaultProc(message, wParam, lParam) : 0;
    }
    case wm::size: {
        SizeStateEventData state{wParam == os::msg::sizeKind::minimized   ? 2
                                 : wParam == os::msg::sizeKind::maximized ? 1
                                                                          : 0};
        return impl.sendEvent(EventCode::Resized, &state, false) ? 0
                                                                 : impl.defaultProc(message, wParam, lParam);
    }
    case wm::activate:
        impl.sendEvent(wParam != 0 ? EventCode::Activated : EventCode::Deactivated, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::childActivate:
        impl.sendEvent(EventCode::Activated, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::paint:
        return routePaint(impl, message, wParam, lParam);
    case wm::eraseBackground:
        return 1;  // the surface shows the background colour itself; nothing is erased here
    case wm::activateApp:
        if (app) {
            app->sendEvent(wParam != 0 ? EventCode::AppActivated : EventCode::AppDeactivated, nullptr);
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::displayChange:
        if (monitorsBuilt()) {
            rescanMonitors();
            LParam param = lParam;
            if (app) {
                app->sendEvent(EventCode::DisplayChanged, &param);
            }
            return 1;
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::powerBroadcast:
        if (wParam == os::msg::pbt::apmSuspend && app) {
            app->onSuspend();
            return 0;
        }
        if (wParam == os::msg::pbt::apmResumeSuspend && app) {
            app->onResume();
            return 0;
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::drawItem:
    case wm::measureItem:
    case wm::deleteItem:
    case wm::vkeyToItem:
    case wm::charToItem:
    case wm::compareItem:
        // Owner-drawn controls: the child the message names by its identifier.
        if (const os::msg::WindowHandle child = os::msg::childWindow(impl.handle(), wParam)) {
            os::msg::sendMessage(child, message, wParam, lParam);
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::getDlgCode:
        return 4;
    case wm::command:
    case wm::sysCommand:
        return routeCommand(impl, message, wParam, lParam);
    case wm::initMenuPopup:
        return routeMenuPopup(impl, wParam, lParam);
    case wm::captureChanged:
        if (lParam != 0 && static_cast<std::uintptr_t>(lParam) != impl.handle().value()) {
            impl.capture = false;
            impl.sendEvent(EventCode::CaptureLost, nullptr, false);
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::cancelMode:
        impl.capture = false;
        impl.sendEvent(EventCode::CaptureLost, nullptr, false);
        impl.sendEvent(EventCode::FocusOut, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::setFocus:
        impl.sendEvent(EventCode::FocusIn, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::killFocus:
        impl.sendEvent(EventCode::FocusOut, nullptr, false);
        return impl.defaultProc(message, wParam, lParam);
    case wm::getMinMaxInfo: {
        SizeLimitsEventData limits;
        if (lParam && impl.sendEvent(EventCode::QuerySizeLimits, &limits, false)) {
            // Client sizes in logical units become whole-window sizes in pixels.
            auto& info = *reinterpret_cast<os::msg::MinMaxInfo*>(lParam);
            const float scale = windowScale(impl.handle());
            const os::msg::FrameExtents f = impl.frameOf();
            auto window = [&](std::int32_t w, std::int32_t h) {
                return os::msg::Point{static_cast<std::int32_t>(std::lround(w * scale)) + f.left + f.right,
                                      static_cast<std::int32_t>(std::lround(h * scale)) + f.top + f.bottom};
            };
            if (limits.flags & 2) {
                const os::msg::Point most = window(limits.maxWidth, limits.maxHeight);
                info.maxTrackSize = os::msg::Point{std::min(info.maxTrackSize.x, most.x),
                                                   std::min(info.maxTrackSize.y, most.y)};
            }
            if (limits.flags & 1) {
                const os::msg::Point least = window(limits.minWidth, limits.minHeight);
                info.minTrackSize = os::msg::Point{std::max(info.minTrackSize.x, least.x),
                                                   std::max(info.minTrackSize.y, least.y)};
            }
        }
        return impl.defaultProc(message, wParam, lParam);
    }
    case wm::setCursor:
        if (impl.cursor) {
            os::msg::setCursor(impl.cursor);
            return 1;
        }
        return impl.defaultProc(message, wParam, lParam);
    case wm::inputLangChange:
        rebuildLayoutKeys();
        return impl.defaultProc(message, wParam, lParam);
    default:
        return impl.defaultProc(message, wParam, lParam);
    }
}

os::msg::LResult commonWindowProc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                                  os::msg::LParam lParam)
{
    auto* impl = reinterpret_cast<WindowImplBaseWin32*>(os::msg::windowUserData(window));
    if (!impl) {
        impl = pendingCreation();
        if (!impl) {
            return os::msg::defWindowProc(window, message, wParam, lParam);
        }
        impl->attach(window);
        os::msg::setWindowUserData(window, reinterpret_cast<std::intptr_t>(impl));
        pendingCreation() = nullptr;
    }
    if (impl->handle() != window) {
        return os::msg::defWindowProc(window, message, wParam, lParam);
    }
    LResult result = 0;
    {
        const DispatchScope scope(impl);
        result = routeMessage(*impl, message, wParam, lParam);
    }
    if (message == wm::ncDestroy) {
        os::msg::setWindowUserData(window, 0);
        impl->attach({});
        if (WindowBase* owner = impl->owner()) {
            WindowImpl::setOwnerImplFor(*owner, nullptr);
            // Any other window object may be deleted as soon as its system window is gone, even by
            // a handler still running here: only one that waits to be auto-deleted is kept.
            if (!impl->autoDelete) {
                impl->clearOwner();
            }
        }
        impl->destroyed = true;
    }
    if (impl->destroyed && !impl->handle() && impl->dispatchDepth == 0) {
        // The outermost call on a window that is gone: the objects go now, never inside a handler.
        impl->destroyed = false;
        WindowBase* owner = impl->owner();
        const bool deleteOwner = impl->autoDelete && owner;
        impl->clearOwner();
        delete impl;
        if (deleteOwner) {
            delete owner;
        }
    }
    return result;
}

}  // namespace VT::UIA::DETAIL
