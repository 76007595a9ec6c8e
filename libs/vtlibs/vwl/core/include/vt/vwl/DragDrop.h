#pragma once
// The widget side of drag and drop: the receivers a widget holds for drags over it, and the
// detector that tells from the widget's pointer events when a press-and-move becomes a drag.
#include <cstdint>
#include <functional>
#include <vector>

#include "vt/uia/DropSource.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/EventTarget.h"

namespace VT::VWL {

// A receiver of drags: `accept` answers whether it takes the drag and may set the record's effect
// (left at 0, the first effect the source allows is granted) and its accepting target (left empty,
// the widget is named, so that the drop and the leave come back to it); `drop` answers whether the
// drop was taken; `leave` is told when the drag goes away. A handler with a data type is asked only
// for drags that carry an internal payload (a UIA::DragPayload) of that type, and gets it.
struct DropHandler {
    std::int32_t dataType = 0;
    std::function<bool(UIA::DragEventData&, void* payload)> accept;
    std::function<bool(UIA::DragEventData&)> drop;
    std::function<void()> leave;
};

// Reads the internal payload of a drag: its type identifier and pointer, or type 0 when it carries
// none. The reader in place from the start asks the framework's drag-and-drop delegate for the
// drag's UIA::DragPayload; an empty reader puts it back.
using DragPayloadReader = std::function<std::pair<std::int32_t, void*>(UIA::DragDataHolder*)>;
void setDragPayloadReader(DragPayloadReader reader);

class DragDropEventTarget : public UIA::EventTarget {
public:
    DragDropEventTarget() = default;
    DragDropEventTarget(const DragDropEventTarget&) = delete;
    DragDropEventTarget& operator=(const DragDropEventTarget&) = delete;
    // One that took a drag in progress is not told of its drop or its end.
    ~DragDropEventTarget() override;

    // 1300 drag over, 1301 drop and 1303 drag leave through the handlers; nothing else is consumed.
    bool handleEvent(std::int32_t code, void* data) override;
    // 1303 tells every drag-end listener.
    void handleNotification(std::int32_t code, void* data) override;

    // Adding a handler ends the current drag's choice of handler.
    void addTypedDropHandler(DropHandler handler)
    {
        m_current = nullptr;
        m_typedHandlers.push_back(std::move(handler));
    }
    void addDropHandler(DropHandler handler)
    {
        m_current = nullptr;
        m_handlers.push_back(std::move(handler));
    }
    void addDragEndListener(DropHandler listener) { m_dragEndListeners.push_back(std::move(listener)); }
    const DropHandler* getCurrentDropHandler() const { return m_current; }

private:
    std::vector<DropHandler> m_typedHandlers;
    std::vector<DropHandler> m_handlers;
    std::vector<DropHandler> m_dragEndListeners;
    const DropHandler* m_current = nullptr;
};

// The widget's drag detector, the framework's (UIA::DropSource): armed by a left press that
// canStartDrag allows, it answers 1 (a drag may come) while the pointer stays within a few pixels of
// the press or the drag delay has not passed, then 2 (start the drag now) once; 0 otherwise.
class DragDropSource : public UIA::DropSource {
public:
    DragDropSource() = default;
    DragDropSource(const DragDropSource&) = delete;
    DragDropSource& operator=(const DragDropSource&) = delete;

    // Codes 1000 button, 1001 drag, 1002 move and 1005 leave.
    std::int32_t handleDragDetection(std::int32_t code, const UIA::MouseEventData& event)
    {
        return UIA::DropSource::handleEvent(code, event);
    }
    void setDragDetectionEnabled(bool enabled) { setEnabled(enabled); }
};

}  // namespace VT::VWL
