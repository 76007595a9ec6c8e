// Where framework windows are: the normal place, the saved placement, full screen, parents and
// the tool-bar window.
#include <algorithm>

#include "linux/WindowImplWin32.h"
#include "os/msg/Window.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/ScreenScaling.h"

namespace VT::UIA::DETAIL {
namespace {

constexpr std::uint32_t fullScreenStyle = 0x92000000;  // WS_POPUP, WS_VISIBLE, WS_CLIPCHILDREN

GP::Rect rectOf(const os::msg::Rect& r) { return GP::Rect{r.left, r.top, r.right, r.bottom}; }
os::msg::Rect rectOf(const GP::Rect& r) { return os::msg::Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace

void WindowImplBaseWin32::getNormalFrame(GP::Rect& out, bool client)
{
    os::msg::Rect normal;
    if (!os::msg::display().normalClient(handle_, normal)) {
        getFrame(out, client);
        return;
    }
    if (client) {
        out = rectOf(normal);
        return;
    }
    const os::msg::FrameExtents f = frame();
    out =
        GP::Rect{normal.left - f.left, normal.top - f.top, normal.right + f.right, normal.bottom + f.bottom};
}

void WindowImplBaseWin32::setNormalFrame(const GP::Rect& frameRect, bool client)
{
    GP::Rect c = frameRect;
    if (!client) {
        const os::msg::FrameExtents f = frame();
        c = GP::Rect{c.left + f.left, c.top + f.top, c.right - f.right, c.bottom - f.bottom};
    }
    os::msg::display().setNormalClient(handle_, rectOf(c));
}

void WindowImplBaseWin32::getPlacement(WindowPlacement& out)
{
    out = WindowPlacement{};
    out.showState = !isVisible()    ? WindowPlacement::Hidden
                    : isMinimized() ? WindowPlacement::Minimized
                    : isMaximized() ? WindowPlacement::Maximized
                                    : WindowPlacement::Normal;
    GP::Rect normal;
    getNormalFrame(normal, true);
    const os::msg::FrameExtents f = frame();
    out.x = normal.left - f.left;
    out.y = normal.top - f.top;
    out.width = normal.right - normal.left;
    out.height = normal.bottom - normal.top;
    out.minimizedX = minimizedPosition_.x;
    out.minimizedY = minimizedPosition_.y;
    // No framework window of this system is topmost, a tool window or a document child.
    out.layer = WindowPlacement::LayerNormal;
    out.windowsAbove = std::max(0, os::msg::display().windowsAbove(handle_));
}

void WindowImplBaseWin32::setPlacement(const WindowPlacement& placement)
{
    const GP::Rect all = monitorUnion();
    std::int32_t width = placement.width, height = placement.height;
    // A size no monitor arrangement can hold is not given.
    if (width < 0 || height < 0 || width > all.right - all.left || height > all.bottom - all.top) {
        width = height = 0;
    }
    GP::Rect normal;
    getNormalFrame(normal, true);
    const os::msg::FrameExtents f = frame();
    if (width == 0 || height == 0) {
        width = normal.right - normal.left;
        height = normal.bottom - normal.top;
    }
    GP::Point corner{normal.left - f.left, normal.top - f.top};
    if (placement.x > WindowPlacement::notGiven && placement.y > WindowPlacement::notGiven) {
        corner = GP::Point{placement.x, placement.y};
        // A place saved on a monitor that is gone comes back on the nearest one.
        if (!monitorAt(corner).valid && !monitorAt(GP::Point{corner.x + width, corner.y}).valid) {
            const MonitorInfo m = nearestMonitor(corner);
            corner = GP::Point{m.work.left, m.work.top};
        }
    }
    if (placement.minimizedX > WindowPlacement::notGiven &&
        placement.minimizedY > WindowPlacement::notGiven) {
        minimizedPosition_ = os::msg::Point{placement.minimizedX, placement.minimizedY};
    }
    const GP::Rect client{corner.x + f.left, corner.y + f.top, corner.x + f.left + width,
                          corner.y + f.top + height};
    os::msg::Display& display = os::msg::display();
    switch (placement.showState) {
    case WindowPlacement::Hidden:
        display.setNormalClient(handle_, rectOf(client));
        display.show(handle_, os::msg::Show::hide);
        break;
    case WindowPlacement::Minimized:
        display.setNormalClient(handle_, rectOf(client));
        display.show(handle_, os::msg::Show::minimize);
        break;
    case WindowPlacement::Maximized:
        display.setNormalClient(handle_, rectOf(client));
        display.show(handle_, os::msg::Show::maximize);
        break;
    default:
        // Restored first, so that the normal place is where the window is.
        display.setNormalClient(handle_, rectOf(client));
        display.show(handle_, os::msg::Show::restore);
        display.setClientOnScreen(handle_, rectOf(client), true, true);
        break;
    }
}

void WindowImplBaseWin32::setParent(WindowBase* parent)
{
    os::msg::setParent(handle_, parent ? systemWindowOf(*parent) : os::msg::WindowHandle{});
}

void StandaloneWindowImpl::enterFullScreen()
{
    if (fullScreen || !handle_) {
        return;
    }
    getFrame(savedClient, true);
    savedStyle = style_;
    savedMenu = os::msg::windowMenu(handle_);
    // The monitor of the focused window, when there are several.
    ensureMonitorsBuilt();
    const std::vector<MonitorInfo>& monitors = monitorList();
    GP::Rect target = monitors.empty() ? GP::Rect{0, 0, 0, 0} : monitors.front().monitor;
    if (monitors.size() >= 2) {
        os::msg::Rect focused;
        const os::msg::WindowHandle foreground = os::msg::display().focus();
        if (foreground && os::msg::display().clientOnScreen(foreground, focused)) {
            target = nearestMonitor(
                         GP::Point{(focused.left + focused.right) / 2, (focused.top + focused.bottom) / 2})
                         .monitor;
        }
    }
    if (target.isEmpty()) {
        const os::msg::Rect screen = os::msg::display().screen();
        target = rectOf(screen);
    }
    if (!isNormal()) {
        restore();
    }
    style_ = fullScreenStyle;
    os::msg::setMenu(handle_, {});
    fullScreen = true;
    os::msg::display().setFullScreen(handle_, true, rectOf(target));
    os::msg::display().show(handle_, os::msg::Show::showNoActivate);
    os::msg::display().raise(handle_, false);
}

void StandaloneWindowImpl::leaveFullScreen()
{
    if (!fullScreen) {
        return;
    }
    // No trip through the minimised state: this desktop redraws a window's frame without it.
    os::msg::display().setFullScreen(handle_, false, os::msg::Rect{});
    style_ = savedStyle;
    os::msg::setMenu(handle_, savedMenu);
    fullScreen = false;
    setFrame(savedClient, true);
}

os::msg::LResult StandaloneWindowImpl::defaultProc(std::uint32_t message, os::msg::WParam wParam,
                                                   os::msg::LParam lParam)
{
    if (message == os::msg::wm::size && wParam != os::msg::sizeKind::minimized && toolBar &&
        toolBar->isVisible()) {
        fitToolBar(os::msg::lowWord(static_cast<std::uintptr_t>(lParam)));
        SizeStateEventData state{0};
        sendEvent(EventCode::Resized, &state, false);
        return 0;
    }
    return MainWindowImplWin32::defaultProc(message, wParam, lParam);
}

void StandaloneWindowImpl::fitToolBar(std::int32_t width)
{
    WindowImpl* bar = toolBar ? toolBar->getImpl() : nullptr;
    if (!bar) {
        return;
    }
    GP::Point size;
    bar->getSize(size, false);
    bar->setSize(GP::Point{width, size.y}, false);
}

}  // namespace VT::UIA::DETAIL
