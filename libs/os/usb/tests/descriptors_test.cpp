// Device and configuration descriptors as devices and sysfs deliver them, hostile ones included.
#include <gtest/gtest.h>

#include <functional>

#include "common/DevicePaths.h"
#include "os/usb/Descriptors.h"

using namespace os::usb;

namespace {
// A configuration whose HID interface carries a class descriptor of type 0x21 before the DFU
// interface's functional descriptor.
std::vector<std::uint8_t> twoInterfaces()
{
    std::vector<std::uint8_t> c{9,    2, 0, 0,    2, 1,    0,    0x80, 50,   9,    4,    0,    0,
                                1,    3, 0, 0,    0, 9,    0x21, 0x11, 0x01, 0,    1,    0x22, 0x1C,
                                0,    7, 5, 0x81, 3, 64,   0,    10,   9,    4,    1,    0,    0,
                                0xFE, 1, 2, 0,    9, 0x21, 0x0D, 0xE8, 0x03, 0x00, 0x04, 0x10, 0x01};
    c[2] = static_cast<std::uint8_t>(c.size());
    return c;
}

std::vector<std::uint8_t> deviceDescriptor(std::uint16_t vendor, std::uint16_t product)
{
    return {18,
            1,
            0,
            2,
            0,
            0,
            0,
            64,
            static_cast<std::uint8_t>(vendor),
            static_cast<std::uint8_t>(vendor >> 8),
            static_cast<std::uint8_t>(product),
            static_cast<std::uint8_t>(product >> 8),
            0x59,
            0,
            1,
            2,
            3,
            1};
}
}  // namespace

TEST(Descriptors, TheDfuFunctionalDescriptorCountsOnlyAfterADfuInterface)
{
    const auto c = parseConfigDescriptor(twoInterfaces());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->interfaces.size(), 2u);
    EXPECT_TRUE(c->interfaces[0].isHid());
    EXPECT_FALSE(c->interfaces[0].dfu);
    ASSERT_EQ(c->interfaces[0].endpoints.size(), 1u);
    EXPECT_EQ(c->interfaces[0].endpoints[0].address, 0x81);
    const InterfaceInfo* dfu = c->findDfu();
    ASSERT_NE(dfu, nullptr);
    EXPECT_EQ(dfu->number, 1);
    EXPECT_EQ(dfu->protocol, 2);
    ASSERT_TRUE(dfu->dfu);
    EXPECT_EQ(dfu->dfu->bmAttributes, 0x0D);
    EXPECT_EQ(dfu->dfu->wDetachTimeOut, 1000);
    EXPECT_EQ(dfu->dfu->wTransferSize, 1024);
    EXPECT_EQ(dfu->dfu->bcdDFUVersion, 0x0110);
}

TEST(Descriptors, HostileConfigurationsAreRefusedWithoutReadingPastTheirEnd)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    };
    const Case cases[] = {
        {"total beyond the bytes", [](auto& c) { c[2] = static_cast<std::uint8_t>(c.size() + 1); }},
        {"total below the header", [](auto& c) { c[2] = 8; }},
        {"descriptor of length 0", [](auto& c) { c[9] = 0; }},
        {"descriptor of length 1", [](auto& c) { c[9] = 1; }},
        {"descriptor running past total", [](auto& c) { c[c.size() - 9] = 10; }},
        {"not a configuration", [](auto& c) { c[1] = 4; }},
        {"cut to the header", [](auto& c) { c.resize(8); }},
        {"one byte left over",
         [](auto& c) {
             c.push_back(9);
             c[2] = static_cast<std::uint8_t>(c.size());
         }},
    };
    for (const auto& c : cases) {
        auto bytes = twoInterfaces();
        c.spoil(bytes);
        // Exactly sized, so that the sanitizer sees any read beyond.
        const std::vector<std::uint8_t> exact(bytes);
        EXPECT_FALSE(parseConfigDescriptor(exact)) << c.name;
    }
    // Short interface and functional descriptors are skipped, not read beyond their length.
    std::vector<std::uint8_t> shortOnes{9, 2, 0, 0, 1, 1, 0, 0x80, 50, 5, 4, 0, 0, 0, 4, 0x21, 1, 2};
    shortOnes[2] = static_cast<std::uint8_t>(shortOnes.size());
    const auto c = parseConfigDescriptor(shortOnes);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->interfaces.empty());
}

TEST(Descriptors, ADeviceDescriptorNeedsItsEighteenBytes)
{
    auto d = deviceDescriptor(0x5E1D, 0x0B70);
    const auto parsed = parseDeviceDescriptor(d);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->idVendor, 0x5E1D);
    EXPECT_EQ(parsed->idProduct, 0x0B70);
    EXPECT_EQ(parsed->bcdDevice, 0x0059);
    EXPECT_EQ(parsed->iManufacturer, 1);
    EXPECT_EQ(parsed->iProduct, 2);
    EXPECT_EQ(parsed->iSerialNumber, 3);

    // What the bytes must say: the driver's reply needs only the eighteen of them, a device's own
    // descriptor (sysfs, the hardware host) must declare itself one.
    const struct {
        const char* what;
        std::size_t size;
        std::uint8_t bLength;
        std::uint8_t type;
        bool fields;
        bool parsed;
    } cases[] = {
        {"whole", 18, 18, 1, true, true},
        {"longer bLength", 18, 20, 1, true, true},
        {"one byte short", 17, 18, 1, false, false},
        {"another type", 18, 18, 2, true, false},
        {"bLength short", 18, 9, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = deviceDescriptor(0x5E1D, 0x0B72);
        bytes[0] = c.bLength;
        bytes[1] = c.type;
        bytes.resize(c.size);
        const auto fields = deviceDescriptorFields(bytes);
        EXPECT_EQ(fields.has_value(), c.fields);
        EXPECT_EQ(parseDeviceDescriptor(bytes).has_value(), c.parsed);
        if (fields) {
            EXPECT_EQ(fields->idProduct, 0x0B72);
        }
    }
}

TEST(Descriptors, SysfsDescriptorsGiveTheActiveConfiguration)
{
    auto first = twoInterfaces();
    auto second = twoInterfaces();
    second[5] = 2;  // bConfigurationValue
    second[4] = 7;
    std::vector<std::uint8_t> blob = deviceDescriptor(0x5E1D, 0x0B70);
    blob.insert(blob.end(), first.begin(), first.end());
    blob.insert(blob.end(), second.begin(), second.end());

    const auto active2 = splitSysfsDescriptors(blob, 2);
    ASSERT_TRUE(active2);
    EXPECT_EQ(active2->device.size(), 18u);
    EXPECT_EQ(active2->config, second);
    const auto unconfigured = splitSysfsDescriptors(blob, 0);
    ASSERT_TRUE(unconfigured);
    EXPECT_EQ(unconfigured->config, first);

    // A configuration whose length runs past the blob ends the walk; the earlier one stands.
    std::vector<std::uint8_t> cut(blob.begin(), blob.end() - 1);
    EXPECT_EQ(splitSysfsDescriptors(cut, 2)->config, first);
    std::vector<std::uint8_t> deviceOnly(blob.begin(), blob.begin() + 18);
    EXPECT_FALSE(splitSysfsDescriptors(deviceOnly, 1));
    std::vector<std::uint8_t> longDevice = blob;
    longDevice[0] = 200;
    EXPECT_FALSE(splitSysfsDescriptors(longDevice, 1));
}

TEST(Descriptors, OnlyTheMakersDevicesGetTheDriverInterfaces)
{
    const auto config = twoInterfaces();
    const auto maker = interfacePaths({"3-1", deviceDescriptor(0x5E1D, 0x0B72), config});
    const auto other = interfacePaths({"3-2", deviceDescriptor(0x1234, 0x0001), config});
    ASSERT_EQ(maker.size(), 3u);
    EXPECT_EQ(maker[2].interfaceClass, interfaceClass::dfuDriver);
    EXPECT_EQ(maker[2].path,
              u"\\\\?\\usb#vid_5e1d&pid_0b72&rev_0059&mi_01#3-1#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61}");
    ASSERT_EQ(other.size(), 2u);
    EXPECT_EQ(other[0].interfaceClass, interfaceClass::usbDevice);
    EXPECT_EQ(other[1].interfaceClass, interfaceClass::hid);
    // A device whose configuration cannot be read is still a USB device.
    EXPECT_EQ(interfacePaths({"3-3", deviceDescriptor(0x5E1D, 0x0B70), {1, 2, 3}}).size(), 1u);
    EXPECT_TRUE(interfacePaths({"3-4", {18, 1}, config}).empty());
}
