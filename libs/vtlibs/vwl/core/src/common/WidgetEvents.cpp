// How widget-level pointer events reach a widget, and the widget side of drag and drop.
#include "vt/uia/DragDrop.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {

// The framework's reading: an internal drag's data names its payload record, which starts with its
// type identifier.
std::pair<std::int32_t, void*> readFrameworkPayload(UIA::DragDataHolder* drag)
{
    auto* payload = reinterpret_cast<UIA::DragPayload*>(UIA::getInternalDragData(drag));
    if (payload == nullptr)
        return {0, nullptr};
    return {payload->typeId, payload};
}

DragPayloadReader& payloadReader()
{
    static DragPayloadReader reader = readFrameworkPayload;
    return reader;
}

// The first of copy, move and link the source allows; copy when it names none.
std::uint32_t firstAllowedEffect(std::uint32_t allowed)
{
    for (std::uint32_t effect : {1u, 2u, 4u}) {
        if (allowed & effect)
            return effect;
    }
    return 1;
}

}  // namespace

void setDragPayloadReader(DragPayloadReader reader)
{
    payloadReader() = reader ? std::move(reader) : DragPayloadReader(readFrameworkPayload);
}

DragDropEventTarget::~DragDropEventTarget() { UIA::forgetDragTarget(this); }

bool DragDropEventTarget::handleEvent(std::int32_t code, void* data)
{
    auto* drag = static_cast<UIA::DragEventData*>(data);
    switch (code) {
    case UIA::EventCode::DragOver: {
        m_current = nullptr;
        if (drag == nullptr)
            return false;
        // What a handler that accepts leaves open: the drop must come back here, with an effect.
        auto accepted = [&](const DropHandler& handler) {
            m_current = &handler;
            if (drag->effect == 0)
                drag->effect = firstAllowedEffect(drag->allowedEffects);
            if (drag->acceptingTarget == nullptr)
                drag->acceptingTarget = this;
            return true;
        };
        if (!m_typedHandlers.empty()) {
            const auto [type, payload] = payloadReader()(drag->data);
            if (type != 0) {
                for (const DropHandler& handler : m_typedHandlers) {
                    if (handler.dataType == type && handler.accept && handler.accept(*drag, payload))
                        return accepted(handler);
                }
            }
        }
        for (const DropHandler& handler : m_handlers) {
            if (handler.accept && handler.accept(*drag, nullptr))
                return accepted(handler);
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

bool Widget::handleEvent(std::int32_t code, void* data)
{
    // The drop comes from the drag-and-drop machinery in window coordinates; the handler gets them
    // relative to the widget, as it got the drags over it.
    auto* drag = static_cast<UIA::DragEventData*>(data);
    if (code != UIA::EventCode::Drop || drag == nullptr || m_pane == nullptr)
        return DragDropEventTarget::handleEvent(code, data);
    const GP::Point at{drag->x, drag->y};
    drag->x -= m_absolutePosition.x;
    drag->y -= m_absolutePosition.y;
    const bool taken = DragDropEventTarget::handleEvent(code, data);
    drag->x = at.x;
    drag->y = at.y;
    return taken;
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
