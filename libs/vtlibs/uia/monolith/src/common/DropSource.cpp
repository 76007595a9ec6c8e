#include "vt/uia/DropSource.h"

#include <algorithm>

#include "vt/gp/SystemInfo.h"

namespace VT::UIA {
namespace {

// Never 0, which stands for "not armed", even on a clock that starts at 0.
std::uint64_t nowMs() { return std::max<std::uint64_t>(1, GP::ticksToMilliseconds(GP::getTicks())); }

}  // namespace

int DropSource::handleEvent(std::int32_t code, const MouseEventData& event)
{
    switch (code) {
    case EventCode::MouseButton:
        if (enabled_ && event.button == 1 && event.action != 2 && event.action != 3 && canStartDrag(event)) {
            pressTime_ = nowMs();
            pressX_ = event.x;
            pressY_ = event.y;
            return 1;
        }
        disarm();
        return 0;
    case EventCode::MouseLeave:
        disarm();
        return 0;
    case EventCode::MouseDrag:
    case EventCode::MouseMove: {
        if (!isArmed())
            return 0;
        const std::int64_t dx = event.x - pressX_, dy = event.y - pressY_;
        const bool tooNear = dx * dx + dy * dy <= 7;
        const bool tooSoon = nowMs() - pressTime_ < static_cast<std::uint64_t>(std::max(0, dragDelay_));
        if (tooNear || tooSoon)
            return 1;
        disarm();
        return 2;
    }
    default:
        return 0;
    }
}

}  // namespace VT::UIA
