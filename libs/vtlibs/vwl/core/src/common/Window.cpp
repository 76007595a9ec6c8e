#include "vt/vwl/Window.h"

#include "vt/uia/DeviceContext.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/EventTimerManager.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

template <class Base> Window<Base>::Window() : m_canvas(std::make_unique<BackgroundDrawingCanvas>()) {}

template <class Base> Window<Base>::~Window()
{
    stopTicking();
    m_canvas.reset();
    detachWindow();
    m_dirtyRegion.clear();
}

template <class Base> void Window<Base>::startTicking()
{
    if (m_timer == nullptr && !m_windowGone && this->getImpl() != nullptr)
        m_timer = this->startTimer(0, -10);
}

template <class Base> void Window<Base>::stopTicking()
{
    if (m_timer != nullptr) {
        this->stopTimer(m_timer);
        m_timer = nullptr;
    }
}

template <class Base> void Window<Base>::workArrived() { startTicking(); }

template <class Base> void Window<Base>::present(bool force)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    draw(*m_canvas, m_dirtyRegion, drawAll);
    m_dirtyRegion.clear();
    if (this->isLayered() && (force || this->isVisible()))
        this->updateLayered(m_canvas->getBuffer());
}

template <class Base> void Window<Base>::repaintNow()
{
    paint(m_dirtyRegion);
    if (!m_dirtyRegion.isEmpty())
        this->invalidateRegion(m_dirtyRegion);
    m_dirtyRegion.clear();
    present(true);
}

template <class Base> bool Window<Base>::handleEvent(std::int32_t code, void* data)
{
    if (code == UIA::EventCode::WindowDestroyed) {
        m_windowGone = true;
        stopTicking();
    }
    const bool answer = Base::handleEvent(code, data);
    switch (code) {
    case UIA::EventCode::Timer: {
        const auto* timer = static_cast<const UIA::TimerEventData*>(data);
        if (timer != nullptr && timer->timer != m_timer)
            return answer;
        tick();
        paint(m_dirtyRegion);
        if (!m_dirtyRegion.isEmpty()) {
            this->invalidateRegion(m_dirtyRegion);
            present(false);
        }
        // Nothing left to do: sleep until the tree has work again.
        if (dirtyWord().load() == 0 && !hasPendingTicks())
            stopTicking();
        return true;
    }
    case UIA::EventCode::WindowCreated:
        m_windowGone = false;
        m_canvas->setScale(this->getBackingScale());
        setScale(m_canvas->getScale());
        this->invalidate();
        startTicking();
        [[fallthrough]];
    case UIA::EventCode::Resized: {
        const GP::Point size = this->getSize(true);
        setSize(size.x, size.y);
        m_canvas->resize(getWidth(), getHeight());
        repaintNow();
        return true;
    }
    case UIA::EventCode::AboutToShow:
        repaintNow();
        return true;
    case UIA::EventCode::Paint: {
        if (this->isLayered())
            return true;
        auto* const* context = static_cast<UIA::DeviceContext* const*>(data);
        if (context != nullptr && *context != nullptr)
            (*context)->drawPicture(m_canvas->getBuffer(), this->isTransparent());
        return true;
    }
    case UIA::EventCode::QuerySizeLimits:
    case UIA::EventCode::QueryPreferredSize:
        return answer;
    case UIA::EventCode::DpiChanged:
        if (const auto* scale = static_cast<const UIA::ScaleEventData*>(data)) {
            m_canvas->setScale(scale->scale);
            setScale(m_canvas->getScale());
            invalidateAll();
        }
        return answer;
    default:
        break;
    }
    const bool taken = WindowingPane::handleEvent(code, data);
    // Input shows at once rather than on the next tick.
    if (code >= UIA::EventCode::MouseButton && code < 1200 && dirtyWord().load() != 0) {
        paint(m_dirtyRegion);
        if (!m_dirtyRegion.isEmpty()) {
            this->invalidateRegion(m_dirtyRegion);
            present(false);
        }
    }
    return answer || taken;
}

template class Window<UIA::StandaloneWindow>;

}  // namespace VT::VWL
