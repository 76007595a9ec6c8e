#pragma once
// The busy wheel of the wizard's information panel: while active, every second call of onTick steps
// its attribute "step" through "S0".."S11", from which the stylesheet picks the picture's frame. It
// draws nothing of its own.
#include "vt/vwl/Bar.h"

namespace VT {

class SpinningProgressWheel : public VWL::Bar {
public:
    SpinningProgressWheel() = default;

    void onTick() override;

    // Written directly by the wizard's pages.
    bool active = false;
    int tickCount = 0;
    int frame = 0;
};

}  // namespace VT
