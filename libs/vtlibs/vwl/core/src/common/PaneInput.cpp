// The pane's input: hit testing, the framework's pointer events turned into widget-level events with
// hover, capture and clicks, and key routing along the input and focus chains.
#include "vt/uia/EventCode.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {

Widget* hitOne(Widget& w, bool drop, GP::Point point, bool* claimed)
{
    if (!w.isEffectivelyVisible() || !(w.getFlags() & Widget::flagDrawable) || !w.isEffectivelyEnabled())
        return nullptr;
    const bool inside = w.getClippedRect().contains(point);
    if (drop ? w.hitTestDrop(inside, point.x, point.y) : w.hitTestPointer(inside, point.x, point.y)) {
        *claimed = true;
        return &w;
    }
    if (!inside)
        return nullptr;
    const auto& children = w.zOrderedChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (Widget* found = hitOne(**it, drop, point, claimed))
            return found;
    }
    return &w;
}

GP::Point relativeTo(GP::Point p, const Widget* w)
{
    if (w == nullptr)
        return p;
    const GP::Point a = w->getAbsolutePosition();
    return {GP::Rect::wrapAdd(p.x, GP::Rect::wrapNeg(a.x)), GP::Rect::wrapAdd(p.y, GP::Rect::wrapNeg(a.y))};
}

std::shared_ptr<Widget> held(Widget* w) { return w ? w->weak_from_this().lock() : nullptr; }

}  // namespace

std::shared_ptr<Widget> Pane::hitTest(bool drop, GP::Point point, bool* claimed)
{
    bool dummy = false;
    bool* c = claimed ? claimed : &dummy;
    *c = false;
    // Held for the walk: a hook may change the stack.
    const std::vector<std::shared_ptr<Widget>> overlays = m_overlays;
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if (Widget* found = hitOne(**it, drop, point, c))
            return held(found);
    }
    if (const std::shared_ptr<Widget> root = m_root) {
        if (Widget* found = hitOne(*root, drop, point, c))
            return held(found);
    }
    return nullptr;
}

std::shared_ptr<Widget> Pane::findWidgetAt(GP::Point point, bool* claimed)
{
    return hitTest(false, point, claimed);
}

std::shared_ptr<Widget> Pane::findDropTargetAt(GP::Point point, bool* claimed)
{
    return hitTest(true, point, claimed);
}

bool Pane::handleEvent(std::int32_t code, void* data)
{
    if (code >= 1000 && code <= 1099)
        return handlePointer(code, data);
    if (code >= 1100 && code <= 1199)
        return handleKey(code, data);
    return false;
}

bool Pane::handleKey(std::int32_t code, void* data)
{
    for (Widget* w = m_input; w; w = w->getParent()) {
        if ((w->getFlags() & Widget::flagTakesInput) && w->isEffectivelyEnabled() && w->handleKey(code, data))
            return true;
    }
    if (m_focusChain) {
        for (Widget* w = m_focus; w; w = w->getParent()) {
            if ((w->getFlags() & Widget::flagFocusable) && w->isEffectivelyEnabled() &&
                w->handleKey(code, data))
                return true;
        }
    }
    return false;
}

void Pane::updateHover(Widget* widget, std::int32_t modifiers)
{
    setHoverTo(widget);
    if (m_hover == m_entered)
        return;
    if (const std::shared_ptr<Widget> left = held(m_entered)) {
        const GP::Point p = relativeTo(m_lastPointer, left.get());
        UIA::MouseEventData event{p.x, p.y, modifiers, 0, 0};
        left->handleDragDetection(UIA::EventCode::MouseLeave, event);
        left->handleWidgetEvent(WidgetEvent::PointerLeft, &event);
    }
    m_entered = m_hover;
    if (const std::shared_ptr<Widget> entered = held(m_entered)) {
        const GP::Point p = relativeTo(m_lastPointer, entered.get());
        UIA::MouseEventData event{p.x, p.y, modifiers, 0, 0};
        entered->handleWidgetEvent(WidgetEvent::PointerEntered, &event);
    }
}

void Pane::handlePress(Widget* hit, GP::Point relative, std::int32_t modifiers, std::int32_t button,
                       std::int32_t action)
{
    if (hit == nullptr || !hit->isEffectivelyEnabled() || button <= 0 ||
        button >= static_cast<int>(m_buttons.size()))
        return;
    const std::shared_ptr<Widget> keep = held(hit);
    if (m_capture == nullptr) {
        setFocus(keep);
        setInputWidget(keep);
        setCaptureTo(hit);
        m_buttons = {};
    }
    m_buttons[static_cast<std::size_t>(button)] = 1;
    setHoverTo(hit);
    if (const std::shared_ptr<Widget> capture = held(m_capture)) {
        UIA::MouseEventData event{relative.x, relative.y, modifiers, button, action};
        capture->sendEvent(WidgetEvent::Pressed + button, event);
    }
    m_doubleClick = 0;
    if (action == UIA::MouseAction::DoubleClick) {
        if (const std::shared_ptr<Widget> capture = held(m_capture)) {
            UIA::MouseEventData event{relative.x, relative.y, modifiers, button, action};
            capture->sendEvent(WidgetEvent::DoubleClicked + button, event);
        }
        m_doubleClick = 1;
    }
}

bool Pane::handlePointer(std::int32_t code, void* data)
{
    if (!m_root)
        return false;
    if (data == nullptr || code > UIA::EventCode::MouseRawMotion)
        return true;
    std::int32_t x = 0, y = 0, modifiers = 0;
    if (code == UIA::EventCode::MouseWheel) {
        const auto* wheel = static_cast<const UIA::WheelEventData*>(data);
        x = wheel->x, y = wheel->y, modifiers = wheel->modifiers;
    } else if (code == UIA::EventCode::MouseRawMotion) {
        const auto* raw = static_cast<const UIA::RawMotionEventData*>(data);
        x = raw->x, y = raw->y, modifiers = raw->modifiers;
    } else {
        const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
        x = mouse->x, y = mouse->y, modifiers = mouse->modifiers;
    }
    const GP::Point position{x, y};
    m_lastPointer = position;
    std::shared_ptr<Widget> hit;
    bool claimed = false;
    if (code != UIA::EventCode::MouseLeave)
        hit = findWidgetAt(position, &claimed);
    const GP::Point relative = relativeTo(position, hit.get());
    if (m_capture == nullptr && claimed)
        code = UIA::EventCode::MouseLeave;

    switch (code) {
    case UIA::EventCode::MouseButton: {
        const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
        if (mouse->action != UIA::MouseAction::Release) {
            handlePress(hit.get(), relative, modifiers, mouse->button, mouse->action);
            break;
        }
        const std::shared_ptr<Widget> target = m_capture ? held(m_capture) : hit;
        if (target) {
            setHoverTo(hit.get());
            for (std::int32_t i = 0; i < static_cast<std::int32_t>(m_buttons.size()); ++i) {
                if (!m_buttons[static_cast<std::size_t>(i)])
                    continue;
                const GP::Point p = relativeTo(position, target.get());
                UIA::MouseEventData release{p.x, p.y, modifiers, i, UIA::MouseAction::Release};
                target->sendEvent(WidgetEvent::Released + i, release);
                if (m_capture == m_hover && !m_doubleClick && m_capture == target.get()) {
                    UIA::MouseEventData click{p.x, p.y, modifiers, i, UIA::MouseAction::Release};
                    target->sendEvent(WidgetEvent::Clicked + i, click);
                }
            }
        }
        m_doubleClick = 0;
        setCaptureTo(nullptr);
        m_buttons = {};
        break;
    }
    case UIA::EventCode::MouseDrag: {
        std::int32_t button = -1;
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(m_buttons.size()) && button < 0; ++i) {
            if (m_buttons[static_cast<std::size_t>(i)])
                button = i;
        }
        if (const std::shared_ptr<Widget> capture = held(m_capture)) {
            if (hit != capture)
                capture->invalidate();
            if (button >= 0) {
                const GP::Point p = relativeTo(position, capture.get());
                UIA::MouseEventData drag{p.x, p.y, modifiers, 0, 0};
                capture->sendEvent(WidgetEvent::Dragged + button, drag);
            }
        } else if (button >= 0 && hit) {
            setHoverTo(hit.get());
            UIA::MouseEventData drag{relative.x, relative.y, modifiers, 0, 0};
            hit->sendEvent(WidgetEvent::Dragged + button, drag);
        }
        break;
    }
    case UIA::EventCode::MouseMove:
        updateHover(hit.get(), modifiers);
        if (const std::shared_ptr<Widget> hover = held(m_hover)) {
            const GP::Point p = relativeTo(position, hover.get());
            UIA::MouseEventData move{p.x, p.y, modifiers, 0, 0};
            hover->handleWidgetEvent(WidgetEvent::PointerMoved, &move);
        }
        break;
    case UIA::EventCode::MouseWheel:
        if (hit && m_capture == nullptr) {
            const auto* wheel = static_cast<const UIA::WheelEventData*>(data);
            UIA::WheelEventData notches{relative.x, relative.y, modifiers,
                                        -(wheel->delta / UIA::getWheelDelta()), wheel->vertical};
            hit->handleWheel(notches);
        }
        break;
    case UIA::EventCode::MouseEnter:
        setHoverTo(hit.get());
        break;
    case UIA::EventCode::MouseLeave:
        updateHover(nullptr, modifiers);
        m_doubleClick = 0;
        break;
    case UIA::EventCode::MouseRawMotion:
        if (const std::shared_ptr<Widget> hover = held(m_hover))
            hover->handleWidgetEvent(WidgetEvent::RawMotion, data);
        break;
    default:
        break;
    }
    return true;
}

}  // namespace VT::VWL
