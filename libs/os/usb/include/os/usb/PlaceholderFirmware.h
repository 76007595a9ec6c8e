#pragma once
// The firmware module tells the platform layer whether its images are stand-ins. While they are,
// the hardware host refuses every transfer that would write firmware to a real device (DFU
// downloads with data, and the vendor writes 0x1C and 0x1D): such a request fails with error 5
// (access denied) and a line on stderr that says why. The simulated bus accepts them.
#include "os/usb/UsbHost.h"

namespace os::usb {
void declarePlaceholderFirmware(bool placeholder);
bool placeholderFirmwareDeclared();
// Whether a request carries firmware data: the requests the hardware host refuses then.
bool isFirmwareWrite(const ControlSetup& setup);
}  // namespace os::usb
