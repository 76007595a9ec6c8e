#pragma once
// The process-wide list of monitors with their work areas, and the monitor scale of a window: the
// factor between its logical units and its device pixels, 1.0 while the application's per-monitor
// scaling is off (as it stays in this program). UI thread only.
#include <cstdint>
#include <vector>

#include "os/msg/Message.h"
#include "vt/gp/Rect.h"

namespace VT::UIA {

struct MonitorInfo {
    GP::Rect monitor;  // virtual-screen pixels
    GP::Rect work;
    std::uint8_t reserved = 0;
    std::uint8_t valid = 0;  // 1 for a listed monitor, 0 for the record of a failed look-up
};

// The effective scale of the monitor that holds the window; 1.0 without the system's scaling support.
float getDpiScale(os::msg::WindowHandle window);

namespace DETAIL {

void rescanMonitors();
// Builds the list unless it is built; answers whether it holds a monitor.
bool ensureMonitorsBuilt();
bool monitorsBuilt();
// Clears the built flag and the list.
void forgetMonitors();
const std::vector<MonitorInfo>& monitorList();
bool monitorsStackedVertically();
// The union of every monitor rectangle (and of (0, 0, 1, 1)).
GP::Rect monitorUnion();
// The first monitor that contains the point (left and top inclusive), or the record with valid 0.
MonitorInfo monitorAt(GP::Point point);
// The monitor at the point, else the one nearest along the stacking axis.
MonitorInfo nearestMonitor(GP::Point point);

// The window scale: getDpiScale of the window when the application's scaling is on, else 1.0; the
// backing scale is it rounded up to a whole number.
float windowScale(os::msg::WindowHandle window);
float backingScale(os::msg::WindowHandle window);

}  // namespace DETAIL
}  // namespace VT::UIA
