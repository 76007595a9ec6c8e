#pragma once
// Processor identification and the choice of one code path (level 0 to 4) per process. Every resampling
// operation chooses the level on its first call; the environment variable VT_IMAGERESIZE_MAX_LEVEL (0 to 4)
// caps it, so that every path can be run on one machine.

#include <cstdint>

#include "vt/imageresize/Types.h"

namespace VT::ImageResize {

// Identifies the processor, chooses the level and sets the active feature mask.
Status initDispatch();

// The level (0 to 4) the process runs at, chosen on the first call of any operation.
std::int32_t getDispatchLevel();

// The processor's feature mask (built once and cached).
Status getCpuFeatures(CpuFeatures* mask);

// The level a request of features leads to; sets the active feature mask. Does not change the chosen level.
Status selectLevel(CpuFeatures requested, std::int32_t* level);

void setActiveFeatures(CpuFeatures mask);

// True when every given bit is in the active feature mask.
bool hasFeatures(CpuFeatures mask);

// The largest data or unified cache and its line size (computed once).
Status getCacheSize(std::int32_t* bytes);
Status getCacheLineSize(std::int32_t* bytes);

}  // namespace VT::ImageResize
