#include "vt/usb/DeviceTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/DeviceTableLookup.h"

namespace VT::VHL2 {
namespace {

TEST(DeviceTable, GenericRowsComeFirstAndTheTargetRowCarriesItsThreeInterfaces)
{
    ASSERT_GE(deviceTable.size(), 5u);
    const struct {
        const char* name;
        std::uint32_t kind;
        const std::string& guid;
        std::uint16_t vendor;
    } generic[] = {
        {"USB Devices", kindUsbDevice, usbGuidPlaceholder, 0},
        {"HID Devices", kindHid, hidGuidPlaceholder, 0},
        {"VT USB Devices", kindUsbDevice, usbGuidPlaceholder, 0x5E1D},
        {"VT HID Devices", kindHid, hidGuidPlaceholder, 0x5E1D},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const DeviceTableEntry& row = deviceTable[i];
        EXPECT_EQ(std::string(row.names.at(0)), generic[i].name);
        EXPECT_EQ(row.productId, 0);
        ASSERT_EQ(row.interfaces.size(), 1u);
        EXPECT_EQ(row.interfaces[0]->kind, generic[i].kind);
        EXPECT_EQ(row.interfaces[0]->interfaceGuid, generic[i].guid);
        EXPECT_EQ(row.interfaces[0]->vendorId, generic[i].vendor);
        EXPECT_EQ(row.interfaces[0]->productId, 0);
    }

    const DeviceTableEntry* target = nullptr;
    for (const DeviceTableEntry& row : deviceTable)
        if (row.productId == 0x0B70)
            target = &row;
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->interfaces.size(), 3u);
    EXPECT_EQ(target->interfaces[0], &targetHidInterface);
    EXPECT_EQ(target->interfaces[1], &targetDfuInterface);
    EXPECT_EQ(target->interfaces[2], &targetBulkDataInterface);
    EXPECT_EQ(targetDfuInterface.interfaceGuid, "vtdfu-guid-magic");
    EXPECT_EQ(targetBulkDataInterface.interfaceGuid, "vtbd-guid-magic");
    EXPECT_EQ(targetHidInterface.interfaceGuid, "hid-guid-magic");
    for (const USBDeviceFilter* f : target->interfaces) {
        EXPECT_EQ(f->vendorId, 0x5E1D);
        EXPECT_EQ(f->productId, 0x0B70);
    }
}

TEST(DeviceTable, ProductRowsHaveDistinctIdsAndOwnVendorOnEveryRecord)
{
    std::set<std::uint16_t> ids;
    for (const DeviceTableEntry& row : deviceTable) {
        ASSERT_FALSE(row.interfaces.empty());
        ASSERT_FALSE(row.names.empty());
        if (row.productId == 0)
            continue;
        EXPECT_TRUE(ids.insert(row.productId).second) << row.productId;
        for (const USBDeviceFilter* f : row.interfaces) {
            EXPECT_EQ(f->vendorId, 0x5E1D);
            EXPECT_EQ(f->productId, row.productId);
        }
    }
}

TEST(DeviceTable, InitialisingAgainChangesNothing)
{
    const std::size_t rows = deviceTable.size();
    const auto* first = deviceTable.data();
    initDeviceTable();
    EXPECT_EQ(deviceTable.size(), rows);
    EXPECT_EQ(deviceTable.data(), first);
}

TEST(DeviceTable, LookUps)
{
    const struct {
        std::uint16_t vendor;
        std::uint16_t product;
        std::uint32_t kind;
        const USBDeviceFilter* expected;
    } cases[] = {
        {0x5E1D, 0x0B70, kindVendorDriver, &targetDfuInterface},
        {0x5E1D, 0x0B70, kindHid, &targetHidInterface},
        {0x5E1D, 0x0B70, kindUsbDevice, &targetHidInterface},  // kind 0 takes the first interface
        {0x5E1D, 0x0B70, kindVendorAudio, nullptr},
        {0x5E1D, 0x0B70, 7, nullptr},
        {0x5E1D, 0x0B72, kindVendorDriver, nullptr},
        {0x5E1D, 0x0B72 & 0xFFF0, kindVendorDriver, &targetDfuInterface},
        {0, 0x0B70, kindVendorDriver, nullptr},
        {0x5E1D, 0, kindVendorDriver, nullptr},  // the generic rows are never found
        {0x5E1D, 0, kindUsbDevice, nullptr},
        {0x1234, 0x0B70, kindVendorDriver, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << " " << c.product << " kind " << c.kind);
        EXPECT_EQ(findDeviceFilter(c.vendor, c.product, c.kind), c.expected);
    }
    EXPECT_EQ(findDeviceFilterByProduct(0x0B70, kindVendorDriver), &targetDfuInterface);
    EXPECT_EQ(findDeviceFilterByProduct(0x0B70, kindHid), &targetHidInterface);
    EXPECT_EQ(findDeviceFilterByProduct(0x0B72, kindVendorDriver), nullptr);
    EXPECT_EQ(findDeviceFilterByProduct(0, kindVendorDriver), nullptr);
    EXPECT_EQ(findDeviceFilterByProduct(0, kindUsbDevice), nullptr);
}

TEST(DeviceTable, WalkTestsTheVendorOfTheFirstInterfaceOnlyAndGoesOnPastRowsWithoutTheKind)
{
    const USBDeviceFilter foreignFirst{kindHid, hidGuidPlaceholder, "IOHIDDevice", 0x1111, 0x0C00};
    const USBDeviceFilter ownLater{kindVendorDriver, vtdfuGuidPlaceholder, "IOUSBDevice", 0x5E1D, 0x0C00};
    const USBDeviceFilter hidOnly{kindHid, hidGuidPlaceholder, "IOHIDDevice", 0x5E1D, 0x0C10};
    const USBDeviceFilter laterDfu{kindVendorDriver, vtdfuGuidPlaceholder, "IOUSBDevice", 0x5E1D, 0x0C10};
    const std::vector<DeviceTableEntry> rows = {
        {{"foreign first"}, {&foreignFirst, &ownLater}, 0x0C00},
        {{"hid only"}, {&hidOnly}, 0x0C10},
        {{"same id, dfu"}, {&laterDfu}, 0x0C10},
    };
    EXPECT_EQ(DETAIL::findInRows(rows, true, 0x5E1D, 0x0C00, kindVendorDriver), nullptr);
    EXPECT_EQ(DETAIL::findInRows(rows, true, 0x1111, 0x0C00, kindVendorDriver), &ownLater);
    EXPECT_EQ(DETAIL::findInRows(rows, false, 0, 0x0C00, kindVendorDriver), &ownLater);
    EXPECT_EQ(DETAIL::findInRows(rows, true, 0x5E1D, 0x0C10, kindVendorDriver), &laterDfu);
    EXPECT_EQ(DETAIL::findInRows(rows, true, 0x5E1D, 0x0C10, kindUsbDevice), &hidOnly);
}

TEST(DeviceTable, PlaceholderWordsAndCopiesCompareByText)
{
    EXPECT_EQ(usbGuidPlaceholder, "usb-guid-magic");
    EXPECT_EQ(hidGuidPlaceholder, "hid-guid-magic");
    EXPECT_EQ(vtdfuGuidPlaceholder, "vtdfu-guid-magic");
    EXPECT_EQ(vtiapGuidPlaceholder, "vtiap-guid-magic");
    EXPECT_EQ(vtbdGuidPlaceholder, "vtbd-guid-magic");
    const std::string copy = std::string("vtdfu-") + "guid-magic";
    EXPECT_TRUE(isGuidPlaceholder(copy));
    EXPECT_FALSE(isGuidPlaceholder("{6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B61}"));
    EXPECT_FALSE(isGuidPlaceholder("USB-GUID-MAGIC"));
}

}  // namespace
}  // namespace VT::VHL2
