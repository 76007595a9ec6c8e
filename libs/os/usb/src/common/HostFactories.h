#pragma once
// Makers of the process's default USB host; each host lives until the process ends.
#include <string_view>

#include "os/usb/UsbHost.h"

namespace os::usb {
// Real hardware through libusb and libudev.
UsbHost* makeHardwareHost();
// The simulated bus with a scenario; an unreadable scenario gives an empty bus and a line on stderr.
UsbHost* makeScenarioHost(std::string_view scenario);
}  // namespace os::usb
