#pragma once
// A one-line text widget painted from the stylesheet (type name "Label").
#include "vt/vwl/TextPanel.h"

namespace VT::VWL {

class Label : public TextPanel<Label> {
public:
    // Paints itself as a panel with the text, then takes the style class.
    virtual void setup(const std::string& text, const char* styleClass);
    vt::symbol getClass() const override;
};

}  // namespace VT::VWL
