#include "vt/usb/DeviceTable.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "DeviceTableLookup.h"

namespace VT::VHL2 {

// Construction order matters within this file: placeholders, then the records that copy them,
// then the rows that point to the records.
const std::string usbGuidPlaceholder = "usb-guid-magic";
const std::string hidGuidPlaceholder = "hid-guid-magic";
const std::string vtdfuGuidPlaceholder = "vtdfu-guid-magic";
const std::string vtiapGuidPlaceholder = "vtiap-guid-magic";
const std::string vtbdGuidPlaceholder = "vtbd-guid-magic";

bool isGuidPlaceholder(const std::string& text)
{
    return text == usbGuidPlaceholder || text == hidGuidPlaceholder || text == vtdfuGuidPlaceholder ||
           text == vtiapGuidPlaceholder || text == vtbdGuidPlaceholder;
}

namespace {
constexpr std::uint16_t vendor = 0x5E1D;
constexpr std::uint16_t targetProduct = 0x0B70;

const USBDeviceFilter anyUsbDevice{kindUsbDevice, usbGuidPlaceholder, "IOUSBDevice", 0, 0};
const USBDeviceFilter anyHidDevice{kindHid, hidGuidPlaceholder, "IOHIDDevice", 0, 0};
const USBDeviceFilter vendorUsbDevice{kindUsbDevice, usbGuidPlaceholder, "IOUSBDevice", vendor, 0};
const USBDeviceFilter vendorHidDevice{kindHid, hidGuidPlaceholder, "IOHIDDevice", vendor, 0};
}  // namespace

const USBDeviceFilter targetHidInterface{kindHid, hidGuidPlaceholder, "IOHIDDevice", vendor, targetProduct};
const USBDeviceFilter targetDfuInterface{kindVendorDriver, vtdfuGuidPlaceholder, "IOUSBDevice", vendor,
                                         targetProduct};
const USBDeviceFilter targetBulkDataInterface{kindVendorDriver, vtbdGuidPlaceholder, "IOUSBDevice", vendor,
                                              targetProduct};

namespace {
// Constant-initialised, so deviceTable may be read during any static initialisation.
std::vector<DeviceTableEntry> rows;
}  // namespace

const std::vector<DeviceTableEntry>& deviceTable = rows;

void initDeviceTable()
{
    if (!rows.empty())
        return;
    DeviceTableEntry genericUsb{{"USB Devices", "USB"}, {&anyUsbDevice}, 0};
    genericUsb.descriptive32 = 0xFF;
    genericUsb.descriptiveBytes = {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    DeviceTableEntry genericHid = genericUsb;
    genericHid.names = {"HID Devices", "HID"};
    genericHid.interfaces = {&anyHidDevice};

    DeviceTableEntry target{{"Halden Pivra Q7 G3", "pq7g3", "PQ7-G3", "RX2047"},
                            {&targetHidInterface, &targetDfuInterface, &targetBulkDataInterface},
                            targetProduct};
    target.descriptive8a = 0;
    target.descriptive8b = 5;
    target.descriptiveText =
        "I-1 b88 b10 n6 I-2 W27 I-3 B3B I-4 B27 O-30 B1B O-31 BA O-32 B28 O-80 B5E O-81 B4E O-82 B8 "
        "O-F4 B20 F-D8 D2 W4 B10 F-D9 B20 F-F2 B6 F-F8 W2 B6 F-F9 W2 B6 ";
    target.descriptive32 = 0x01020400;
    target.descriptive16a = 0x0201;
    target.descriptiveBytes = {0x02, 0x02, 0x21, 0x00, 0x40, 0x01, 0xF0, 0x00};
    target.descriptive16b = 0x0003;

    rows.push_back(genericUsb);
    rows.push_back(genericHid);
    rows.push_back({{"VT USB Devices", "VTUSB"}, {&vendorUsbDevice}, 0});
    rows.push_back({{"VT HID Devices", "VTHID"}, {&vendorHidDevice}, 0});
    rows.push_back(target);
}

namespace {
struct TableInitialiser {
    TableInitialiser() { initDeviceTable(); }
} tableInitialiser;
}  // namespace

const USBDeviceFilter* DETAIL::findInRows(const std::vector<DeviceTableEntry>& table, bool matchVendor,
                                          std::uint16_t vendorId, std::uint16_t productId, std::uint32_t kind)
{
    if (productId == 0 || (matchVendor && vendorId == 0))
        return nullptr;
    for (const DeviceTableEntry& row : table) {
        if (row.productId != productId || row.interfaces.empty())
            continue;
        if (matchVendor && row.interfaces.front()->vendorId != vendorId)
            continue;
        if (kind == kindUsbDevice)
            return row.interfaces.front();
        auto it = std::find_if(row.interfaces.begin(), row.interfaces.end(),
                               [kind](const USBDeviceFilter* f) { return f->kind == kind; });
        if (it != row.interfaces.end())
            return *it;
    }
    return nullptr;
}

const USBDeviceFilter* findDeviceFilter(std::uint16_t vendorId, std::uint16_t productId, std::uint32_t kind)
{
    return DETAIL::findInRows(deviceTable, true, vendorId, productId, kind);
}

const USBDeviceFilter* findDeviceFilterByProduct(std::uint16_t productId, std::uint32_t kind)
{
    return DETAIL::findInRows(deviceTable, false, 0, productId, kind);
}

namespace {
// The explicit interface-class texts that several product rows share. The rows of those product
// families are not carried, so there are none.
constexpr std::array<std::string_view, 0> sharedFamilyGuids{};
}  // namespace

bool isSharedFamilyGuid(const std::string& text)
{
    return std::find(sharedFamilyGuids.begin(), sharedFamilyGuids.end(), text) != sharedFamilyGuids.end();
}

}  // namespace VT::VHL2
