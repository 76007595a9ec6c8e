#pragma once
// The pane whose window services reach a framework window (cursor, pointer position, focus,
// back reference), and which routes drags over the tree to the widget under the pointer and its
// ancestors. Without a window those services do nothing.
#include "vt/vwl/Pane.h"

namespace VT::VWL {

class WindowingPane : public Pane {
public:
    void setCursor(std::uintptr_t cursor) override;
    void resetCursor() override;
    GP::Point paneToScreen(GP::Point point) const override;
    void setWindowBackReference(std::uintptr_t value) override;
    void detachWindow() override;
    // Drag over (1300) goes to the widget under the point, then up its ancestors; the other drag
    // events are left to the drag-and-drop machinery; capture loss clears hover and capture; losing the
    // keyboard clears the focus.
    bool handleEvent(std::int32_t code, void* data) override;
    void clearFocus() override;

protected:
    const UIA::WindowBase* window() const { return const_cast<WindowingPane*>(this)->getWindow(); }
};

}  // namespace VT::VWL
