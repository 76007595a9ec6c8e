#include "vt/usb/DevicePath.h"

#include <gtest/gtest.h>

namespace VT::VHL2 {
namespace {

TEST(DevicePath, IdsFromThePathText)
{
    const struct {
        const char16_t* path;
        std::uint16_t vendor, product, rev;
    } cases[] = {
        {u"\\\\?\\usb#vid_5e1d&pid_0b72&rev_0100#sim-1#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61}", 0x5E1D,
         0x0B72, 0x0100},
        {u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_0059&mi_01#1-4.2#{x}", 0x5E1D, 0x0B70, 0x0059},
        {u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_01", 0x5E1D, 0x0B70, 0},   // ends two characters after &rev_
        {u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_010", 0x5E1D, 0x0B70, 0},  // three digits
        {u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_0100", 0x5E1D, 0x0B70, 0x0100},  // four digits end the path
        {u"\\\\?\\usb&vid_5e1d&pid_0b70&rev_0100#", 0, 0x0B70, 0x0100},      // no "#vid_"
        {u"\\\\?\\hid#vid_5e1d&pid_0b70#7&1", 0x5E1D, 0x0B70, 0},
        {u"", 0, 0, 0},
        {u"#vid_", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        USBDeviceInfo info;
        info.vendorId = info.productId = info.bcdDevice = 0xEEEE;
        info.product = "kept";
        EXPECT_TRUE(parseDevicePath(c.path, info));
        EXPECT_EQ(info.vendorId, c.vendor);
        EXPECT_EQ(info.productId, c.product);
        EXPECT_EQ(info.bcdDevice, c.rev);
        EXPECT_EQ(info.product, "kept");
    }
}

TEST(DevicePath, Hex4ReadsAtMostFourDigitsAndStopsAtZeroOrTheEnd)
{
    std::uint16_t value = 0xEEEE;
    EXPECT_EQ(parseHex4(u"xx5e1d9", 2, value), 0x5E1D);
    EXPECT_EQ(value, 0x5E1D);
    EXPECT_EQ(parseHex4(std::u16string(u"ab\0cd", 5), 0, value), 0xAB);
    EXPECT_EQ(parseHex4(u"f", 0, value), 0xF);
    EXPECT_EQ(parseHex4(u"abc", 3, value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(parseHex4(u"abc", 10, value), 0);  // past the end reads nothing
}

}  // namespace
}  // namespace VT::VHL2
