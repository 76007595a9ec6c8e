// Which requests carry firmware: the ones the hardware host refuses while the images are stand-ins.
#include <gtest/gtest.h>

#include "os/usb/PlaceholderFirmware.h"

TEST(PlaceholderFirmware, FirmwareWritesAreDownloadsWithDataAndTheTwoVendorWrites)
{
    struct Case {
        os::usb::ControlSetup setup;
        bool firmware;
    };
    const Case cases[] = {
        {{0x21, 1, 0, 0, 1024}, true},  // DFU download block
        {{0x21, 1, 168, 0, 0}, false},  // its end: no data
        {{0x41, 0x1C, 3, 0, 256}, true},   {{0x41, 0x1D, 64, 0, 0}, true},
        {{0x40, 0x1C, 0, 0, 256}, true},  // to the device rather than the interface
        {{0xC0, 0xB3, 0, 0x1C, 2}, false}, {{0xC1, 0x1C, 0, 0, 2}, false},  // a read with the same number
        {{0x21, 0, 1000, 1, 0}, false},                                     // detach
        {{0xA1, 3, 0, 0, 6}, false},       {{0x41, 0x1E, 0, 0, 256}, false},
        {{0x00, 1, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::usb::isFirmwareWrite(c.setup), c.firmware)
            << int(c.setup.bmRequestType) << " " << int(c.setup.bRequest) << " " << c.setup.wLength;
    }
    EXPECT_FALSE(os::usb::placeholderFirmwareDeclared());
    os::usb::declarePlaceholderFirmware(true);
    EXPECT_TRUE(os::usb::placeholderFirmwareDeclared());
    os::usb::declarePlaceholderFirmware(false);
    EXPECT_FALSE(os::usb::placeholderFirmwareDeclared());
}
