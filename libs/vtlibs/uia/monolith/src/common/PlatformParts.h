#pragma once
// The platform parts the portable framework code creates; each platform folder implements them.
#include <memory>

#include "vt/uia/EventTimerManager.h"

namespace VT::UIA::DETAIL {

// The desktop the windows appear on: the real display when there is one, else the headless one.
// Opened by the framework's start-up before anything reads the keyboard layout; closed by its shut-down.
void openDisplay();
void closeDisplay();

// The system timer that ticks `manager`.
std::unique_ptr<AbstractEventTimerManagerOsBridge> makeSystemTimerBridge(EventTimerManager& manager);

}  // namespace VT::UIA::DETAIL
