#include "vt/vwl/Label.h"

namespace VT::VWL {

namespace {
const vt::symbol labelClass("Label");
}

void Label::setup(const std::string& text, const char* styleClass)
{
    setPainter([](Label& label, PaintContext& context) {
        label.getDrawer().paintPanel(label, context, label.getText());
    });
    invalidate();
    setText(text);
    setStyle(styleClass);
}

vt::symbol Label::getClass() const { return labelClass; }

}  // namespace VT::VWL
