#pragma once
// The process-wide state of drags over this program's windows and of the drag it started.
#include <cstdint>
#include <vector>

namespace VT::UIA {
class EventTarget;
class ClipBoardFormat;
struct DragImage;
}  // namespace VT::UIA

namespace VT::UIA::DETAIL {

struct DropTargetState {
    EventTarget* currentTarget = nullptr;  // accepted the last DragOver
    std::uint32_t acceptedEffect = 0;
    std::vector<EventTarget*> notifiedTargets;  // hear every drag event as a notification
    EventTarget* finishTarget = nullptr;        // hears DragFinished when the drag started here ends
    EventTarget* leavingTarget = nullptr;       // the previous current target while a DragOver runs
};

DropTargetState& dropTargetState();

// Runs a drag of the format's data until it ends and answers the finish value: the effect, 64
// when the user cancelled with Escape, 128 when nothing accepted. A finish target hears it.
std::int32_t runDrag(ClipBoardFormat& format, std::uint32_t allowedEffects, EventTarget* finishTarget,
                     const DragImage* image);

}  // namespace VT::UIA::DETAIL
