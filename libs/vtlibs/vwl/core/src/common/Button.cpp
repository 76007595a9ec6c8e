#include "vt/vwl/Button.h"

#include "vt/vwl/Pane.h"

namespace VT::VWL {

namespace {
const vt::symbol buttonClass("Button");
}

void Button::setup(const std::string& text, const char* styleClass)
{
    setHoverSensitive(true);
    setPainter([](Button& button, PaintContext& context) {
        button.getDrawer().paintPanel(button, context, button.getText());
    });
    invalidate();
    setStyle(styleClass);
    setText(text);
}

vt::symbol Button::getClass() const { return buttonClass; }

void Button::startRepeat()
{
    const Pane* pane = getPane();
    scheduleTick(pane ? pane->setting(0) : 5);
}

void Button::handleWidgetEvent(std::int32_t id, void* data)
{
    // Only the button events carry a mouse record (raw motion carries another kind).
    const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
    const std::int32_t modifiers = mouse && id >= WidgetEvent::Pressed ? mouse->modifiers : 0;
    switch (id) {
    case WidgetEvent::PointerEntered:
        enter.emit();
        break;
    case WidgetEvent::PointerLeft:
        leave.emit();
        m_doubleClicked = 0;
        break;
    case WidgetEvent::LeftPressed: {
        m_doubleClicked = 0;
        startRepeat();
        const ButtonImpl::tSignalData signal{modifiers, 1, 0};
        const GP::Point at = mouse ? GP::Point{mouse->x, mouse->y} : GP::Point{};
        press.emit(&signal, at);
        break;
    }
    case WidgetEvent::LeftReleased:
        scheduleTick(0);
        m_doubleClicked = 0;
        release.emit();
        break;
    case WidgetEvent::LeftClicked: {
        scheduleTick(0);
        const ButtonImpl::tSignalData signal{modifiers, 1, m_doubleClicked};
        click.emit(&signal);
        m_doubleClicked = 0;
        break;
    }
    case WidgetEvent::RightClicked:
        rightClick.emit(mouse);
        break;
    case WidgetEvent::LeftDoubleClicked: {
        m_doubleClicked = 1;
        startRepeat();
        const ButtonImpl::tSignalData signal{modifiers, 1, 1};
        const GP::Point at = mouse ? GP::Point{mouse->x, mouse->y} : GP::Point{};
        press.emit(&signal, at);
        click.emit(&signal);
        break;
    }
    default:
        break;
    }
}

bool Button::handleKey(std::int32_t code, void* data)
{
    const auto* key = static_cast<const UIA::KeyEventData*>(data);
    return code == UIA::EventCode::KeyDown && key != nullptr && (key->key & 0x1FFFF) == UIA::KeyCode::Enter;
}

void Button::onTick()
{
    held.emit();
    const Pane* pane = getPane();
    scheduleTick(pane ? pane->setting(1) : 1);
}

}  // namespace VT::VWL
