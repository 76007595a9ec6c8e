#pragma once
// The device-interface arrivals and removals of the USB platform layer (udev on hardware, plug and
// unplug on the simulated bus) as the foundation's device-change source. The program hands it to
// VT::GP::setDeviceChangeSource where it is put together, before the foundation starts.
#include "vt/gp/DeviceChangeSource.h"

namespace VT::VHL2 {

// One per process; lives until the process ends.
VT::GP::DeviceChangeSource& usbDeviceChangeSource();

}  // namespace VT::VHL2
