#pragma once
// The read-only table of the maker's device models, filled before main runs, and its look-ups by
// vendor id, product id and interface kind.
#include <array>
#include <cstdint>
#include <vector>

#include "vt/usb/USBDeviceFilter.h"

namespace VT::VHL2 {

struct DeviceTableEntry {
    std::vector<const char*> names;                  // display name first, then aliases
    std::vector<const USBDeviceFilter*> interfaces;  // never empty; the first carries the vendor id
    std::uint16_t productId = 0;                     // normal-mode product id; 0 in the generic rows
    // Carried with the row; nothing reads them.
    std::uint8_t descriptive8a = 0;
    std::uint8_t descriptive8b = 0;
    const char* descriptiveText = nullptr;
    std::uint32_t descriptive32 = 0;
    std::uint16_t descriptive16a = 0;
    std::array<std::uint8_t, 8> descriptiveBytes{};
    std::uint16_t descriptive16b = 0;
};

// The interfaces of the device this program updates (normal-mode product 0x0B70; its update-mode
// id 0x0B72 reaches the same row once the low four bits are cleared).
extern const USBDeviceFilter targetHidInterface;
extern const USBDeviceFilter targetDfuInterface;
extern const USBDeviceFilter targetBulkDataInterface;

// Rows in table order; never changed after start-up.
extern const std::vector<DeviceTableEntry>& deviceTable;

// Fills deviceTable; runs during static initialisation, and later calls do nothing.
void initDeviceTable();

// The first row with this product id whose first interface has this vendor id yields its first
// interface (kind 0) or its first interface of that kind; null when either id is 0 or none fits.
const USBDeviceFilter* findDeviceFilter(std::uint16_t vendorId, std::uint16_t productId, std::uint32_t kind);
// The same by product id alone.
const USBDeviceFilter* findDeviceFilterByProduct(std::uint16_t productId, std::uint32_t kind);

// Explicit interface-class texts shared by several product rows; scans with them decide by the
// device's ids instead of a plain open test. Empty: the table carries no such rows.
bool isSharedFamilyGuid(const std::string& text);

}  // namespace VT::VHL2
