#include "vt/uia/Window.h"

#include <cstring>

#include "common/Guarded.h"
#include "common/MainWindowAccess.h"
#include "common/WindowImpl.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"

namespace VT::UIA {

namespace DETAIL {

void WindowImpl::zoom()
{
    if (!isNormal() || !owner_) {
        return;
    }
    SizeEventData size;
    if (owner_->sendEvent(EventCode::QueryPreferredSize, &size)) {
        setSize(GP::Point{size.width, size.height}, true);
    }
}

bool WindowImpl::isAtPreferredSize()
{
    if (!isNormal() || !owner_) {
        return true;
    }
    SizeEventData size;
    if (!owner_->sendEvent(EventCode::QueryPreferredSize, &size)) {
        return true;
    }
    GP::Point now;
    getSize(now, true);
    return now.x == size.width && now.y == size.height;
}

void WindowImpl::invalidateRegion(const GP::Region& region)
{
    const auto rects = region.rectangles();
    if (rects.empty() && !region.bounds().isEmpty()) {
        invalidateRect(region.bounds());
        return;
    }
    for (const GP::Rect& r : rects) {
        invalidateRect(r);
    }
}

void WindowImpl::getPosition(GP::Point& out, bool client)
{
    GP::Rect f;
    getFrame(f, client);
    out = GP::Point{f.left, f.top};
}

void WindowImpl::setPosition(const GP::Point& point, bool client)
{
    GP::Rect f;
    getFrame(f, client);
    setFrame(GP::Rect{point.x, point.y, point.x + (f.right - f.left), point.y + (f.bottom - f.top)}, client);
}

void WindowImpl::getSize(GP::Point& out, bool client)
{
    GP::Rect f;
    getFrame(f, client);
    out = GP::Point{f.right - f.left, f.bottom - f.top};
}

void WindowImpl::setSize(const GP::Point& size, bool client)
{
    GP::Rect f;
    getFrame(f, client);
    setFrame(GP::Rect{f.left, f.top, f.left + size.x, f.top + size.y}, client);
}

bool WindowImpl::sendEvent(std::int32_t code, void* data, bool alsoApp)
{
    bool handled = false;
    runGuarded([&] {
        // A window object whose system window is gone hears nothing more.
        handled = owner_ && owner_->getImpl() == this && owner_->sendEvent(code, data);
        if (!handled && alsoApp) {
            if (Application* app = Application::getInstance()) {
                handled = app->sendEvent(code, data);
            }
        }
    });
    return handled;
}

DispatchScope::DispatchScope(WindowImpl* impl) : impl_(impl)
{
    if (impl_) {
        ++impl_->dispatchDepth;
    }
}

DispatchScope::~DispatchScope()
{
    if (impl_) {
        --impl_->dispatchDepth;
    }
}

}  // namespace DETAIL

void WindowCreationParams::setTitle(const char* text)
{
    const char* t = text ? text : "";
    title.assign(t, t + std::strlen(t) + 1);
    flags |= TitleGiven;
}

WindowBase::~WindowBase()
{
    if (impl_) {
        impl_->clearOwner();
        delete impl_;
    }
}

bool WindowBase::handleEvent(std::int32_t, void*) { return false; }

void WindowBase::setCursor(os::msg::CursorHandle cursor)
{
    if (impl_) {
        impl_->setCursor(cursor);
    }
}

void WindowBase::resetCursor()
{
    if (impl_) {
        impl_->resetCursor();
    }
}

void WindowBase::invalidate()
{
    if (impl_) {
        impl_->invalidate();
    }
}

void WindowBase::invalidateRegion(const GP::Region& region)
{
    if (impl_) {
        impl_->invalidateRegion(region);
    }
}

bool WindowBase::isVisible() const { return impl_ && impl_->isVisible(); }

bool WindowBase::updateLayered(const Picture& picture)
{
    return impl_ && layered_ && impl_->updateLayered(picture);
}

float WindowBase::getBackingScale() const { return impl_ ? impl_->getBackingScale() : 1.0f; }

GP::Point WindowBase::getSize(bool client) const
{
    GP::Point size;
    if (impl_) {
        impl_->getSize(size, client);
    }
    return size;
}

void WindowBase::setAutoDelete(bool on)
{
    autoDelete_ = on ? 1 : 0;
    if (impl_) {
        impl_->autoDelete = autoDelete_;
    }
}

void WindowBase::setIcon(const void* module, std::int32_t iconId)
{
    if (impl_) {
        impl_->setIcon(module, iconId);
    }
}

void WindowBase::show(bool visible)
{
    if (visible && (!impl_ || !impl_->isVisible())) {
        sendEvent(EventCode::AboutToShow, nullptr);
    }
    if (impl_) {
        impl_->show(visible);
    }
}

void WindowBase::clientToScreen(GP::Point& point) const
{
    if (impl_) {
        impl_->clientToScreen(point);
    }
}

void WindowBase::clientToScreenRect(GP::Rect& rect) const
{
    if (impl_) {
        impl_->clientToScreenRect(rect);
    }
}

void WindowBase::destroy()
{
    if (impl_) {
        impl_->destroy();
    }
}

void WindowBase::startRawCapture()
{
    if (impl_) {
        impl_->startRawCapture();
    }
}

void WindowBase::stopRawCapture()
{
    if (impl_) {
        impl_->stopRawCapture();
    }
}

void WindowBase::setFocus()
{
    if (impl_) {
        impl_->setFocus();
    }
}

namespace {

// How the application reaches its main window.
class StandaloneAccess final : public DETAIL::MainWindowAccess {
public:
    os::msg::WindowHandle systemWindow(StandaloneWindow& window) override
    {
        return DETAIL::systemWindowOf(window);
    }
    void destroy(StandaloneWindow& window) override { window.destroy(); }
};
StandaloneAccess gAccess;

}  // namespace

bool StandaloneWindow::create(const WindowCreationParams& params)
{
    if (!DETAIL::mainWindowAccess()) {
        DETAIL::setMainWindowAccess(&gAccess);
    }
    return DETAIL::createStandaloneWindow(*this, params);
}

bool StandaloneWindow::handleEvent(std::int32_t code, void* data)
{
    Application* app = Application::getInstance();
    const DETAIL::DispatchScope scope(getImpl());
    switch (code) {
    case EventCode::WindowDestroyed:
        if (!app) {
            return false;
        }
        // The application must not keep a pointer to a window that is going.
        app->onWindowDestroyed(this);
        if (!app->isQuitRequested()) {
            app->requestQuit();
            return true;
        }
        return false;
    case EventCode::CloseRequest: {
        AllowEventData query;
        if (app) {
            app->handleWindowEvent(EventCode::QuitQuery, &query, this);
        }
        static_cast<AllowEventData*>(data)->allow = query.allow;
        return true;
    }
    default:
        if (code >= 1300 && code <= 1399) {
            return app && app->handleWindowEvent(code, data, this);
        }
        return false;
    }
}

}  // namespace VT::UIA
