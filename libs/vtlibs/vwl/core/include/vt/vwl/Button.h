#pragma once
// The push button (type name "Button"): a one-line text panel repainted on hover that turns the pane's
// widget-level pointer events into signals, and repeats "held" while the left button stays pressed.
// Its looks for "over", "down" and "enabled" come from the stylesheet.
#include <cstdint>

#include "vt/gp/Rect.h"
#include "vt/uia/EventCode.h"
#include "vt/vwl/Signal.h"
#include "vt/vwl/TextPanel.h"

namespace VT::VWL {

namespace ButtonImpl {
struct tSignalData {
    std::int32_t modifiers = 0;
    std::uint8_t fresh = 0;        // 1 for pointer events; for keys, the key's first-press byte
    std::uint8_t doubleClick = 0;  // the signal belongs to a double click
};
}  // namespace ButtonImpl

class Button : public TextPanel<Button> {
public:
    // Hover-sensitive, painted as a panel with the text, styled by the class.
    void setup(const std::string& text, const char* styleClass);
    vt::symbol getClass() const override;

    void handleWidgetEvent(std::int32_t id, void* data) override;
    // Enter (also the keypad's) is consumed, nothing else.
    bool handleKey(std::int32_t code, void* data) override;
    // The repeat: held, then again after the pane's repeat interval.
    void onTick() override;

    Signal<const ButtonImpl::tSignalData*, const GP::Point&> press;
    // A left click, and also the second press of a double click.
    Signal<const ButtonImpl::tSignalData*> click;
    Signal<const ButtonImpl::tSignalData*> doubleClick;
    Signal<> enter;
    Signal<const UIA::MouseEventData*> rightClick;
    Signal<> held;
    Signal<> hoverTimeout;
    Signal<> leave;
    Signal<> release;

private:
    void startRepeat();

    std::int32_t m_keyClickMode = 0;
    std::int32_t m_hoverDelay = 0;
    std::uint8_t m_doubleClicked = 0;
    std::uint8_t m_hoverTimer = 0;
    std::uint8_t m_separateDoubleClick = 0;
};

}  // namespace VT::VWL
