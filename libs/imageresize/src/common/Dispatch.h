#pragma once
// The process-wide choice of code path, and the same logic over an explicit state and probe for tests.

#include <atomic>
#include <cstdint>

#include "common/CpuProbe.h"
#include "common/Kernels.h"
#include "vt/imageresize/Types.h"

namespace VT::ImageResize::DETAIL {

inline constexpr const char* levelCapVariable = "VT_IMAGERESIZE_MAX_LEVEL";

// The dispatcher's state. Atomics only so that concurrent first calls are defined; no call depends on another
// thread's order (every first call computes the same choice).
struct DispatchState {
    std::atomic<int> level{-1};             // no level chosen
    std::atomic<CpuFeatures> active{0x3};   // MMX and SSE
    std::atomic<CpuFeatures> processor{0};  // cached processor mask
    std::atomic<bool> processorKnown{false};
};

DispatchState& processState();

// The level cap from the environment variable's value (null or invalid: none, -1).
int parseLevelCap(const char* value);

// The features a level's code path executes; a level is used only when the processor has all of them.
CpuFeatures levelRequirements(int level);

Status getCpuFeatures(DispatchState& state, const CpuProbe& probe, CpuFeatures* mask);
Status selectLevel(DispatchState& state, const CpuProbe& probe, CpuFeatures requested, std::int32_t* level);
Status initDispatch(DispatchState& state, const CpuProbe& probe, int levelCap);

// The process's level, choosing it on the first call.
int ensureDispatch();

const KernelSet& activeKernels();

// Cached streamingThreshold of this processor.
std::int64_t processStreamingThreshold();

}  // namespace VT::ImageResize::DETAIL
