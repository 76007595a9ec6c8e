#pragma once
// The pane whose window services reach a framework window (cursor, pointer capture, keyboard focus,
// coordinate conversion, back reference), and which routes drags over the tree to the widget under
// the pointer and its ancestors. Without a window those services do nothing; the clipboard, the
// pointer's position and the file dialogs work with or without one.
#include "vt/vwl/Pane.h"

namespace VT::VWL {

class WindowingPane : public Pane {
public:
    void setCursor(std::uintptr_t cursor) override;
    // The framework's cursor of a kind (UIA::getCursorOfKind), shown over the window.
    void setCursorKind(std::int32_t kind) override;
    // Screen pixels.
    void setCursorPosition(GP::Point screen) override;
    void resetCursor() override;
    GP::Point paneToScreen(GP::Point point) const override;
    void startRawCapture() override;
    void stopRawCapture() override;
    // The clipboard's text; empty when it holds none.
    std::string getClipboardText() override;
    void setClipboardText(const std::string& utf8) override;
    void setWindowBackReference(std::uintptr_t value) override;
    void detachWindow() override;
    // Runs the desktop's dialog modally; the completion hears the chosen path (UTF-8) only when the
    // user confirmed (an empty completion then throws std::bad_function_call). A kind other than
    // open, save or choose folder shows nothing.
    void showFileDialog(std::int32_t kind, const std::string& title, const std::string& initialPath,
                        FileDialogCompletion completion) override;
    // Drag over (1300) goes to the widget under the point, then up its ancestors; the other drag
    // events are left to the drag-and-drop machinery; capture loss clears hover and capture; losing the
    // keyboard clears the focus.
    bool handleEvent(std::int32_t code, void* data) override;
    // A widget took the focus: the window asks for the keyboard.
    void focusChanged() override;
    void clearFocus() override;

protected:
    const UIA::WindowBase* window() const { return const_cast<WindowingPane*>(this)->getWindow(); }
};

}  // namespace VT::VWL
