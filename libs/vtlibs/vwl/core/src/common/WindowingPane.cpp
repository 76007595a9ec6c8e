#include "vt/vwl/WindowingPane.h"

#include "vt/gp/Path.h"
#include "vt/uia/ClipBoardFormat.h"
#include "vt/uia/Clipboard.h"
#include "vt/uia/Cursors.h"
#include "vt/uia/FileDialog.h"
#include "vt/uia/Window.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

void WindowingPane::setCursor(std::uintptr_t cursor)
{
    if (UIA::WindowBase* w = getWindow(); w && w->getImpl())
        w->setCursor(os::msg::CursorHandle(cursor));
}

void WindowingPane::setCursorKind(std::int32_t kind) { setCursor(UIA::getCursorOfKind(kind).value()); }

void WindowingPane::setCursorPosition(GP::Point screen) { UIA::setCursorPosition(screen); }

void WindowingPane::resetCursor()
{
    if (UIA::WindowBase* w = getWindow(); w && w->getImpl())
        w->resetCursor();
}

void WindowingPane::startRawCapture()
{
    if (UIA::WindowBase* w = getWindow(); w && w->getImpl())
        w->startRawCapture();
}

void WindowingPane::stopRawCapture()
{
    if (UIA::WindowBase* w = getWindow(); w && w->getImpl())
        w->stopRawCapture();
}

std::string WindowingPane::getClipboardText()
{
    UIA::TextClipBoardFormat text;
    return UIA::readClipboard(text) ? text.getText() : std::string();
}

void WindowingPane::setClipboardText(const std::string& utf8)
{
    UIA::TextClipBoardFormat text(utf8);
    UIA::writeClipboard(text);
}

void WindowingPane::showFileDialog(std::int32_t kind, const std::string& title,
                                   const std::string& initialPath, FileDialogCompletion completion)
{
    // Held here, so that it goes when the dialog is over whatever the completion does.
    const FileDialogCompletion done = std::move(completion);
    if (kind != dialogOpen && kind != dialogSave && kind != dialogChooseFolder)
        return;
    UIA::FileDialog dialog;
    dialog.setTitle(title);
    GP::Path start(initialPath);
    // A folder named without its closing separator is still where the dialog starts.
    if (start.getKind() == GP::Path::kindFile) {
        const GP::Path asFolder(initialPath + start.getSeparator());
        if (asFolder.folderExists())
            start = asFolder;
    }
    dialog.setInitialPath(start);
    if (dialog.run(static_cast<UIA::FileDialog::Kind>(kind)))
        done(dialog.resultPath.getFullPath());
}

void WindowingPane::focusChanged()
{
    if (UIA::WindowBase* w = getWindow(); w && w->getImpl())
        w->setFocus();
}

GP::Point WindowingPane::paneToScreen(GP::Point point) const
{
    GP::Point p = paneToWindow(point);
    if (const UIA::WindowBase* w = window(); w && w->getImpl())
        w->clientToScreen(p);
    return p;
}

void WindowingPane::setWindowBackReference(std::uintptr_t value)
{
    if (auto* w = dynamic_cast<UIA::StandaloneWindow*>(getWindow()))
        w->setBackReference(value);
}

void WindowingPane::detachWindow()
{
    if (auto* w = dynamic_cast<UIA::StandaloneWindow*>(getWindow()))
        w->setBackReference(0);
}

void WindowingPane::clearFocus()
{
    if (Widget* focus = getFocusWidget()) {
        focus->invalidate();
        dropFocusWidget();
    }
}

bool WindowingPane::handleEvent(std::int32_t code, void* data)
{
    if (code == UIA::EventCode::DragOver) {
        auto* drag = static_cast<UIA::DragEventData*>(data);
        if (drag == nullptr)
            return false;
        setLastPointerPosition({drag->x, drag->y});
        bool claimed = false;
        std::shared_ptr<Widget> target = findDropTargetAt({drag->x, drag->y}, &claimed);
        if (claimed && !target)
            return true;
        const std::int32_t x = drag->x, y = drag->y;
        for (Widget* w = target.get(); w; w = w->getParent()) {
            const std::shared_ptr<Widget> keep = w->weak_from_this().lock();
            drag->x = x - w->getAbsolutePosition().x;
            drag->y = y - w->getAbsolutePosition().y;
            const bool taken = w->handleEvent(code, data);
            drag->x = x;
            drag->y = y;
            if (taken)
                return true;
        }
        return false;
    }
    if (code > UIA::EventCode::DragOver && code < 1400)
        return false;
    if (code == UIA::EventCode::CaptureLost) {
        setHoverWidget(nullptr);
        setCaptureWidget(nullptr);
        return true;
    }
    if (code == UIA::EventCode::FocusOut) {
        clearFocus();
        return true;
    }
    return Pane::handleEvent(code, data);
}

}  // namespace VT::VWL
