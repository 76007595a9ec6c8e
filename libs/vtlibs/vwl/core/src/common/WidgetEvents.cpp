// How widget-level pointer events reach a widget, and the widget side of drag and drop.
#include <mutex>

#include "vt/gp/SystemInfo.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {
DragPayloadReader& payloadReader()
{
    static DragPayloadReader reader;
    return reader;
}
}  // namespace

void setDragPayloadReader(DragPayloadReader reader) { payloadReader() = std::move(reader); }

bool DragDropEventTarget::handleEvent(std::int32_t code, void* data)
{
    auto* drag = static_cast<UIA::DragEventData*>(data);
    switch (code) {
    case UIA::EventCode::DragOver: {
        m_current = nullptr;
        if (drag == nullptr)
            return false;
        if (!m_typedHandlers.empty() && payloadReader()) {
            const auto [type, payload] = payloadReader()(drag->data);
            if (type != 0) {
                for (const DropHandler& handler : m_typedHandlers) {
                    if (handler.dataType == type && handler.accept && handler.accept(*drag, payload)) {
                        m_current = &handler;
                        return true;
                    }
                }
            }
        }
        for (const DropHandler& handler : m_handlers) {
            if (handler.accept && handler.accept(*drag, nullptr)) {
                m_current = &handler;
                return true;
            }
        }
        return false;
    }
    case UIA::EventCode::Drop:
        if (m_current == nullptr || drag == nullptr || !m_current->drop)
            return false;
        return m_current->drop(*drag);
    case UIA::EventCode::DragLeave:
        if (m_current == nullptr)
            return false;
        if (m_current->leave)
            m_current->leave();
        m_current = nullptr;
        return true;
    default:
        return false;
    }
}

void DragDropEventTarget::handleNotification(std::int32_t code, void*)
{
    if (code != UIA::EventCode::DragLeave)
        return;
    for (const DropHandler& listener : m_dragEndListeners) {
        if (listener.leave)
            listener.leave();
    }
}

std::int32_t DragDropSource::handleDragDetection(std::int32_t code, const UIA::MouseEventData& event)
{
    const std::uint64_t now = GP::ticksToMilliseconds(GP::getTicks());
    switch (code) {
    case UIA::EventCode::MouseButton:
        if (m_enabled && event.button == UIA::MouseButton::Left &&
            event.action != UIA::MouseAction::Release && event.action != UIA::MouseAction::DoubleClick &&
            canStartDrag(event)) {
            m_pressTime = now == 0 ? 1 : now;
            m_pressX = event.x;
            m_pressY = event.y;
            return 1;
        }
        m_pressTime = 0;
        return 0;
    case UIA::EventCode::MouseLeave:
        m_pressTime = 0;
        return 0;
    case UIA::EventCode::MouseDrag:
    case UIA::EventCode::MouseMove: {
        if (m_pressTime == 0)
            return 0;
        const std::int64_t dx = std::int64_t{event.x} - m_pressX;
        const std::int64_t dy = std::int64_t{event.y} - m_pressY;
        if (dx * dx + dy * dy < 8 || now - m_pressTime < static_cast<std::uint64_t>(std::max(m_dragDelay, 0)))
            return 1;
        m_pressTime = 0;
        return 2;
    }
    default:
        return 0;
    }
}

bool Widget::handleEvent(std::int32_t code, void* data)
{
    return DragDropEventTarget::handleEvent(code, data);
}

void Widget::handleNotification(std::int32_t code, void* data)
{
    DragDropEventTarget::handleNotification(code, data);
}

bool Widget::canStartDrag(const UIA::MouseEventData& event)
{
    return m_dragPermission ? m_dragPermission(event.button) : false;
}

void Widget::sendEvent(std::int32_t id, UIA::MouseEventData& data)
{
    switch (id) {
    case WidgetEvent::LeftPressed:
        if (handleDragDetection(UIA::EventCode::MouseButton, data) != 0)
            return;
        break;
    case WidgetEvent::LeftReleased:
        handleDragDetection(UIA::EventCode::MouseButton, data);
        break;
    case WidgetEvent::PointerLeft:
        handleDragDetection(UIA::EventCode::MouseLeave, data);
        break;
    case WidgetEvent::LeftDragged: {
        const std::int32_t verdict = handleDragDetection(UIA::EventCode::MouseDrag, data);
        if (verdict == 1)
            return;
        if (verdict == 2) {
            if (m_pane) {
                m_pane->setHoverWidget(nullptr);
                m_pane->setCaptureWidget(nullptr);
            }
            if (m_dragStart)
                m_dragStart(data);
            return;
        }
        break;
    }
    default:
        break;
    }
    handleWidgetEvent(id, &data);
}

}  // namespace VT::VWL
