#pragma once
// A widget that shows one line of text through a panel drawer; its size comes from its parent's
// layout or its owner, never from the text.
#include <string>

#include "vt/vwl/PanelDrawer.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

template <class T> class TextPanel : public WidgetTemplate<T> {
public:
    // A new text repaints the widget.
    void setText(const std::string& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        this->invalidate();
    }
    const std::string& getText() const { return m_text; }
    PanelDrawer& getDrawer() { return m_drawer; }

private:
    std::string m_text;
    PanelDrawer m_drawer;
};

}  // namespace VT::VWL
