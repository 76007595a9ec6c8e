#pragma once
// The detector that decides from mouse events when a press and a move become a drag: armed by a
// left press that canStartDrag accepts, it reports a drag once the pointer has moved at least
// 3 pixels (a squared distance of 8) and the drag delay has passed.
#include <cstdint>

#include "vt/uia/EventCode.h"

namespace VT::UIA {

class DropSource {
public:
    virtual ~DropSource() = default;

    virtual bool canStartDrag(const MouseEventData& event) = 0;
    virtual void setDragDelay(std::int32_t milliseconds) { dragDelay_ = milliseconds; }

    // 0: not for the detector, 1: consumed by it, 2: start a drag now.
    int handleEvent(std::int32_t code, const MouseEventData& event);

    void setEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
    bool isArmed() const { return pressTime_ != 0; }

private:
    void disarm() { pressTime_ = 0; }

    std::int32_t pressX_ = 0;
    std::int32_t pressY_ = 0;
    std::uint64_t pressTime_ = 0;  // milliseconds; 0: not armed
    std::int32_t dragDelay_ = 0;
    std::uint8_t enabled_ = 1;
};

}  // namespace VT::UIA
