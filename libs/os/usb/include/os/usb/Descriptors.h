#pragma once
// Reading of USB device and configuration descriptors, from devices, sysfs and the drivers' replies.
// Every length is checked against the bytes actually present: the input comes from devices.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace os::usb {

inline constexpr std::size_t deviceDescriptorSize = 18;

struct DeviceDescriptor {
    std::uint8_t bLength = 0;
    std::uint8_t bDescriptorType = 0;
    std::uint16_t bcdUSB = 0;
    std::uint8_t bDeviceClass = 0;
    std::uint8_t bMaxPacketSize0 = 0;
    std::uint16_t idVendor = 0;
    std::uint16_t idProduct = 0;
    std::uint16_t bcdDevice = 0;
    std::uint8_t iManufacturer = 0;
    std::uint8_t iProduct = 0;
    std::uint8_t iSerialNumber = 0;
    std::uint8_t bNumConfigurations = 0;
};
// The fields of the first 18 bytes, whatever they say; nothing for fewer bytes.
std::optional<DeviceDescriptor> deviceDescriptorFields(std::span<const std::uint8_t> bytes);
// The same, and nothing unless the bytes declare themselves a device descriptor (bLength at least
// 18, type 1), as a device's or sysfs's own descriptor does.
std::optional<DeviceDescriptor> parseDeviceDescriptor(std::span<const std::uint8_t> bytes);

// The DFU functional descriptor (type 0x21 after a DFU interface).
struct DfuFunctional {
    std::uint8_t bmAttributes = 0;
    std::uint16_t wDetachTimeOut = 0;
    std::uint16_t wTransferSize = 0;
    std::uint16_t bcdDFUVersion = 0;
};
inline constexpr std::uint8_t dfuCanDownload = 0x01;
inline constexpr std::uint8_t dfuManifestationTolerant = 0x04;
inline constexpr std::uint8_t dfuWillDetach = 0x08;

struct EndpointInfo {
    std::uint8_t address = 0;
    std::uint8_t attributes = 0;
    bool isBulk() const { return (attributes & 3) == 2; }
};

struct InterfaceInfo {
    std::uint8_t number = 0;
    std::uint8_t alternate = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t subClass = 0;
    std::uint8_t protocol = 0;
    std::vector<EndpointInfo> endpoints;
    std::optional<DfuFunctional> dfu;  // only for DFU interfaces carrying one
    bool isDfu() const { return interfaceClass == 0xFE && subClass == 1; }
    bool isHid() const { return interfaceClass == 3; }
};

struct ConfigDescriptor {
    std::uint8_t bConfigurationValue = 0;
    std::uint8_t bmAttributes = 0;
    std::vector<InterfaceInfo> interfaces;  // every interface descriptor, in order (alternates too)
    // The first alternate-0 interface of that number, or null.
    const InterfaceInfo* findInterface(std::uint8_t number) const;
    // The first DFU interface, or null.
    const InterfaceInfo* findDfu() const;
};
// A whole configuration (header and the descriptors wTotalLength covers). Trailing bytes beyond
// wTotalLength are ignored; a descriptor that runs past the end, or a bLength below 2, fails.
std::optional<ConfigDescriptor> parseConfigDescriptor(std::span<const std::uint8_t> bytes);

// sysfs "descriptors": the device descriptor followed by every configuration. Picks the device
// descriptor and the raw configuration whose bConfigurationValue is `active` (the first when
// none matches or active is 0).
struct RawDescriptors {
    std::vector<std::uint8_t> device;
    std::vector<std::uint8_t> config;
};
std::optional<RawDescriptors> splitSysfsDescriptors(std::span<const std::uint8_t> blob, std::uint8_t active);

}  // namespace os::usb
