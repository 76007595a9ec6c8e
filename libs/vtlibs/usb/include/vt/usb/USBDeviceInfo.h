#pragma once
// The description of a USB device (ids, release number, texts) and the readings that fill it from
// a device-interface path: by the device descriptor, by the HID interface, or from the path text.
#include <cstdint>
#include <string>

#include "os/usb/Driver.h"

namespace VT::VHL2 {

struct USBDeviceFilter;

struct USBDeviceInfo {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0;
    std::string manufacturer;  // UTF-8; empty when not read
    std::string product;
    std::string serialNumber;
};

// Opens the path and reads its device descriptor; failing that, takes the ids from the path, which
// counts as success only when no texts were wanted.
bool readDeviceInfo(const std::u16string& path, USBDeviceInfo& info, bool withStrings);
// Reads as the filter's kind prescribes: 0 as readDeviceInfo, 1 and 3 by the device descriptor,
// 2 by the HID interface; any other kind fails.
bool readDeviceInfoForFilter(const std::u16string& path, const USBDeviceFilter& filter, USBDeviceInfo& info,
                             bool withStrings);
// Ids from the HID attributes and, with withStrings, the three HID texts (a text that cannot be
// read is left empty). False for a null handle or unreadable attributes.
bool readHidDeviceInfo(os::usb::DeviceFile* handle, USBDeviceInfo& info, bool withStrings);
// The interface class a filter names: a placeholder word or a GUID text in registry form.
bool resolveInterfaceGuid(const USBDeviceFilter& filter, os::usb::Guid& guid);

}  // namespace VT::VHL2
