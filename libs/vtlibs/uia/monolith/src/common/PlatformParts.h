#pragma once
// The platform parts the portable framework code creates; each platform folder implements them.
#include <memory>

#include "vt/uia/EventTimerManager.h"

namespace VT::UIA::DETAIL {

// The system timer that ticks `manager`.
std::unique_ptr<AbstractEventTimerManagerOsBridge> makeSystemTimerBridge(EventTimerManager& manager);

}  // namespace VT::UIA::DETAIL
