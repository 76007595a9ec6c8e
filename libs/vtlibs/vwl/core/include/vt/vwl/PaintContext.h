#pragma once
// What every painter is handed: the canvas, the region being repainted (pane coordinates), the
// widget's clipped rectangle, the drawing scale and the phase (1 before the children, 2 after).
#include <cstdint>

#include "vt/gp/Rect.h"
#include "vt/gp/Region.h"

namespace VT::VWL {

class Canvas;

struct PaintContext {
    Canvas& canvas;
    const GP::Region& region;
    GP::Rect clippedRect;
    float scale = 1.0f;
    std::int32_t phase = 1;
};

}  // namespace VT::VWL
