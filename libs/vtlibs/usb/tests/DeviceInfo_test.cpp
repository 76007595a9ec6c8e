#include "vt/usb/USBDeviceInfo.h"

#include <gtest/gtest.h>

#include "support/SimulatedDevice.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/USBDevice.h"

namespace VT::VHL2 {
namespace {

using testing::SimulatedDevice;

const std::u16string absent =
    u"\\\\?\\usb#vid_5e1d&pid_0b72&rev_0100#sim-9#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61}";

TEST(DeviceInfo, ReadingByKind)
{
    SimulatedDevice sim;
    const std::u16string dfu = testing::firstPath(targetDfuInterface);
    const std::u16string hid = testing::firstPath(targetHidInterface);
    const std::u16string usb = testing::firstPath(*deviceTable[0].interfaces[0]);
    ASSERT_FALSE(dfu.empty());
    ASSERT_FALSE(hid.empty());
    ASSERT_FALSE(usb.empty());

    for (const auto& [filter, path] :
         {std::pair{&targetDfuInterface, dfu}, std::pair{&targetHidInterface, hid},
          std::pair{deviceTable[0].interfaces[0], usb}}) {
        SCOPED_TRACE(filter->interfaceGuid);
        USBDeviceInfo info;
        ASSERT_TRUE(filter->readDeviceInfo(path, info, true));
        EXPECT_EQ(info.vendorId, 0x5E1D);
        EXPECT_EQ(info.productId, 0x0B70);
        EXPECT_EQ(info.bcdDevice, 0x0059);
        EXPECT_EQ(info.manufacturer, "VT");
        EXPECT_EQ(info.product, "Halden Pivra Q7 G3");
        EXPECT_EQ(info.serialNumber, "PQ7G3-000417");

        USBDeviceInfo bare;
        ASSERT_TRUE(filter->readDeviceInfo(path, bare, false));
        EXPECT_EQ(bare.productId, 0x0B70);
        EXPECT_TRUE(bare.serialNumber.empty());
    }

    // A HID reading of a path that is no HID interface fails; so does an unknown kind.
    USBDeviceInfo info;
    EXPECT_FALSE(readDeviceInfoForFilter(dfu, targetHidInterface, info, false));
    USBDeviceFilter odd = targetDfuInterface;
    odd.kind = 9;
    EXPECT_FALSE(readDeviceInfoForFilter(dfu, odd, info, false));
}

TEST(DeviceInfo, UnopenablePathGivesIdsFromThePathOnlyWithoutTexts)
{
    SimulatedDevice sim;
    USBDeviceInfo info;
    EXPECT_TRUE(readDeviceInfo(absent, info, false));
    EXPECT_EQ(info.vendorId, 0x5E1D);
    EXPECT_EQ(info.productId, 0x0B72);
    EXPECT_EQ(info.bcdDevice, 0x0100);

    USBDeviceInfo withTexts;
    EXPECT_FALSE(readDeviceInfo(absent, withTexts, true));
    EXPECT_EQ(withTexts.productId, 0x0B72);  // the path still gave the ids

    // Readings through the maker's drivers or HID need the device itself.
    for (const USBDeviceFilter* f : {&targetDfuInterface, &targetHidInterface}) {
        USBDeviceInfo none;
        EXPECT_FALSE(readDeviceInfoForFilter(absent, *f, none, false));
        EXPECT_EQ(none.productId, 0);
    }
    EXPECT_TRUE(readDeviceInfoForFilter(absent, *deviceTable[0].interfaces[0], info, false));
}

TEST(DeviceInfo, UnreadableHidTextIsEmptyAndTheOthersAreKept)
{
    // HID texts are read manufacturer, product, serial: the first string request fails.
    SimulatedDevice sim("error-at=string:0");
    USBDeviceInfo info;
    info.manufacturer = "stale";
    ASSERT_TRUE(targetHidInterface.readDeviceInfo(testing::firstPath(targetHidInterface), info, true));
    EXPECT_EQ(info.manufacturer, "");
    EXPECT_EQ(info.product, "Halden Pivra Q7 G3");
    EXPECT_EQ(info.serialNumber, "PQ7G3-000417");
}

TEST(DeviceInfo, PlaceholdersResolveToTheirClasses)
{
    SimulatedDevice sim;
    const struct {
        const std::string& word;
        std::uint32_t data1;
    } cases[] = {
        {usbGuidPlaceholder, 0xA5DCBF10},
        {vtdfuGuidPlaceholder, 0x6E2B1F40},
        {vtiapGuidPlaceholder, 0x2C84A7E3},
        {vtbdGuidPlaceholder, 0xB05E3D92},
    };
    for (const auto& c : cases) {
        os::usb::Guid g;
        ASSERT_TRUE(resolveInterfaceGuid(USBDeviceFilter{kindVendorDriver, c.word, "", 0, 0}, g)) << c.word;
        EXPECT_EQ(g.data1, c.data1) << c.word;
    }
    os::usb::Guid dfu;
    ASSERT_TRUE(resolveInterfaceGuid(targetDfuInterface, dfu));
    EXPECT_EQ(dfu.data2, 0x7C3D);
    EXPECT_EQ(dfu.data3, 0x4A95);
    const std::uint8_t tail[8] = {0xB1, 0xE8, 0x3D, 0x0C, 0x5A, 0x7F, 0x2B, 0x61};
    EXPECT_TRUE(std::equal(tail, tail + 8, dfu.data4));
    os::usb::Guid hid;
    ASSERT_TRUE(resolveInterfaceGuid(targetHidInterface, hid));
    EXPECT_EQ(hid, os::usb::hidGuid());
}

}  // namespace
}  // namespace VT::VHL2
