#pragma once
// The interface record of a device model: which device-interface class to enumerate and which
// vendor and product ids to accept. Also the filter handed to a scan; a plain value type.
#include <cstdint>
#include <string>

#include "vt/usb/USBDeviceInfo.h"

namespace VT::VHL2 {

// Values of USBDeviceFilter::kind.
inline constexpr std::uint32_t kindUsbDevice = 0;     // generic USB device
inline constexpr std::uint32_t kindVendorAudio = 1;   // interface of a vendor audio driver
inline constexpr std::uint32_t kindHid = 2;           // HID interface
inline constexpr std::uint32_t kindVendorDriver = 3;  // USB interface served by one of the maker's drivers

// Placeholder words for interfaceGuid, resolved to interface classes by resolveInterfaceGuid.
// Records hold copies; comparisons are by text.
extern const std::string usbGuidPlaceholder;    // "usb-guid-magic"
extern const std::string hidGuidPlaceholder;    // "hid-guid-magic"
extern const std::string vtdfuGuidPlaceholder;  // "vtdfu-guid-magic"
extern const std::string vtiapGuidPlaceholder;  // "vtiap-guid-magic"
extern const std::string vtbdGuidPlaceholder;   // "vtbd-guid-magic"

// True for the five placeholder words above.
bool isGuidPlaceholder(const std::string& text);

struct USBDeviceFilter {
    std::uint32_t kind = kindUsbDevice;
    std::string interfaceGuid;    // registry form "{XXXXXXXX-XXXX-...}" or a placeholder word
    std::string ioKitClass;       // carried with the record, never interpreted
    std::uint16_t vendorId = 0;   // 0 accepts any
    std::uint16_t productId = 0;  // 0 accepts any

    // readDeviceInfoForFilter with this record.
    bool readDeviceInfo(const std::u16string& path, USBDeviceInfo& info, bool withStrings) const;
};

}  // namespace VT::VHL2
