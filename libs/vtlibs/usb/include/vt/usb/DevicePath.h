#pragma once
// Vendor id, product id and release number read from the text of a device-interface path
// ("...#vid_5e1d&pid_0b70&rev_0059...", lower case).
#include <cstddef>
#include <cstdint>
#include <string>

#include "vt/usb/USBDeviceInfo.h"

namespace VT::VHL2 {

// Sets the three ids (0 for a marker that is missing or followed by fewer than four characters);
// leaves the texts alone. Always true.
bool parseDevicePath(const std::u16string& path, USBDeviceInfo& info);

// The device-instance part of an interface path, the text between its second and its last '#': the
// device's port ("1-4.2", "sim-1") in the paths the driver layer lists. Empty when there is none.
std::u16string deviceInstanceOf(const std::u16string& path);

// Up to four lower-case hexadecimal digits from `position`, stopping at a 0 character or the end of
// the text; other characters give meaningless digits. Stores and returns the value.
std::uint16_t parseHex4(const std::u16string& text, std::size_t position, std::uint16_t& value);

}  // namespace VT::VHL2
