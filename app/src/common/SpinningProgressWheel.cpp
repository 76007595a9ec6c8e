#include "vt/app/SpinningProgressWheel.h"

#include <cstdio>

namespace VT {

void SpinningProgressWheel::onTick()
{
    if (!active) {
        return;
    }
    const int previous = tickCount++;
    if (previous % 2 != 0) {
        frame = (frame + 1) % 12;
        char step[8];
        std::snprintf(step, sizeof step, "S%u", static_cast<unsigned>(frame));
        setAttribute("step", step);
    }
}

}  // namespace VT
