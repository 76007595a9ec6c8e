#pragma once
// The device-interface paths the driver layer lists for a device, one per interface class it serves.
#include <string>
#include <vector>

#include "os/usb/Driver.h"
#include "os/usb/UsbHost.h"

namespace os::usb {

// "{a5dcbf10-6530-11d2-901f-00c04fb951ed}"
std::string guidText(const Guid& guid);

struct InterfacePath {
    Guid interfaceClass;
    std::u16string path;       // lower case
    int interfaceNumber = -1;  // -1 for the whole device
};

// The paths of one device: the whole device under usbDevice, each HID interface, and for vendor
// 0x5E1D each DFU interface and each vendor-specific bulk interface.
std::vector<InterfacePath> interfacePaths(const UsbDeviceInfo& device);

std::u16string toLowerAscii(std::u16string_view text);

}  // namespace os::usb
