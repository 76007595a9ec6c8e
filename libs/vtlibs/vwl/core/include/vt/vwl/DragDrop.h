#pragma once
// The widget side of drag and drop: the receivers a widget holds for drags over it, and the
// detector that tells from the widget's pointer events when a press-and-move becomes a drag.
#include <cstdint>
#include <functional>
#include <vector>

#include "vt/uia/EventCode.h"
#include "vt/uia/EventTarget.h"

namespace VT::VWL {

// A receiver of drags: `accept` answers whether it takes the drag (it may set the record's effect);
// `drop` answers whether the drop was taken; `leave` is told when the drag goes away. A handler
// with a data type is asked only for drags that carry an internal payload of that type.
struct DropHandler {
    std::int32_t dataType = 0;
    std::function<bool(UIA::DragEventData&, void* payload)> accept;
    std::function<bool(UIA::DragEventData&)> drop;
    std::function<void()> leave;
};

// Reads the internal payload of a drag: its type identifier and pointer, or type 0 when it carries
// none. The framework's drag-and-drop delegate installs the real reader.
using DragPayloadReader = std::function<std::pair<std::int32_t, void*>(UIA::DragDataHolder*)>;
void setDragPayloadReader(DragPayloadReader reader);

class DragDropEventTarget : public UIA::EventTarget {
public:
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

// The drag detector: armed by a left press that canStartDrag allows, it answers 1 (a drag may come)
// while the pointer stays within a few pixels of the press or the drag delay has not passed, then 2
// (start the drag now) once; 0 otherwise.
class DragDropSource {
public:
    DragDropSource() = default;
    DragDropSource(const DragDropSource&) = delete;
    DragDropSource& operator=(const DragDropSource&) = delete;
    virtual ~DragDropSource() = default;

    virtual bool canStartDrag(const UIA::MouseEventData& event) = 0;
    virtual void setDragDelay(std::int32_t milliseconds) { m_dragDelay = milliseconds; }

    // Codes 1000 button, 1001 drag, 1002 move and 1005 leave.
    std::int32_t handleDragDetection(std::int32_t code, const UIA::MouseEventData& event);
    void setDragDetectionEnabled(bool enabled) { m_enabled = enabled; }

private:
    std::int32_t m_pressX = 0;
    std::int32_t m_pressY = 0;
    std::uint64_t m_pressTime = 0;  // ms; 0: not armed
    std::int32_t m_dragDelay = 0;
    bool m_enabled = true;
};

}  // namespace VT::VWL
