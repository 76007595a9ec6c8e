#pragma once
// The container widget (type name "Bar"): lines its visible children up in one direction with a
// spacing, can give one flexible child the length that is left, can fit its breadth to its children,
// and paints its background from the stylesheet.
#include <cstdint>
#include <functional>

#include "vt/vwl/PanelDrawer.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

class Bar : public WidgetTemplate<Bar> {
public:
    // Direction (Direction::...) and style class; paints its background.
    void setup(std::int32_t direction, const char* styleClass);
    vt::symbol getClass() const override;
    std::optional<bool> isHorizontal() const override;

    // The breadth follows the children, before they are laid out and again after they were updated.
    void setAutoBreadth();
    // Breadth := the largest visible child's extent across the direction, plus the margins.
    void fitToChildren();
    void layout() override;
    // "spacing", then the widget's style; warns when an automatic breadth is also given by the sheet.
    void applyStyle() override;

    std::int32_t getDirection() const { return m_direction; }
    void setDirection(std::int32_t direction);
    std::int32_t getSpacing() const { return m_spacing; }
    void setSpacing(std::int32_t spacing);
    // -1 (or any index outside the children): none.
    std::int32_t getFlexibleChild() const { return m_flexibleChild; }
    void setFlexibleChild(std::int32_t index);
    bool hasAutoBreadth() const { return static_cast<bool>(m_autoBreadth); }
    PanelDrawer& getDrawer() { return m_drawer; }

private:
    bool horizontal() const;

    std::int32_t m_direction = Direction::topToBottom;
    std::int32_t m_spacing = 0;
    std::int32_t m_flexibleChild = -1;
    std::function<void(Bar&)> m_autoBreadth;
    PanelDrawer m_drawer;
};

}  // namespace VT::VWL
