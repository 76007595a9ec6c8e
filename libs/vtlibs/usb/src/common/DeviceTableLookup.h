#pragma once
// The table walk behind findDeviceFilter and findDeviceFilterByProduct, over any rows.
#include <cstdint>
#include <vector>

#include "vt/usb/DeviceTable.h"

namespace VT::VHL2::DETAIL {

// With matchVendor false the vendor id is not compared (and may be 0).
const USBDeviceFilter* findInRows(const std::vector<DeviceTableEntry>& rows, bool matchVendor,
                                  std::uint16_t vendorId, std::uint16_t productId, std::uint32_t kind);

}  // namespace VT::VHL2::DETAIL
