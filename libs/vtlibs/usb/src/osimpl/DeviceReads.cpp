// Device descriptions read through the driver: device and string descriptors, HID attributes and
// texts, and the interface class a filter names.
#include <array>
#include <span>

#include "DriverRequest.h"
#include "common/GuidText.h"
#include "os/usb/Descriptors.h"
#include "vt/usb/DescriptorParsing.h"
#include "vt/usb/DevicePath.h"
#include "vt/usb/DriverRequests.h"
#include "vt/usb/USBDevice.h"
#include "vt/usb/USBDeviceFilter.h"
#include "vt/usb/USBDeviceInfo.h"

namespace VT::VHL2 {
namespace {
std::uint32_t getDescriptor(os::usb::DeviceFile* handle, std::uint8_t type, std::uint8_t index,
                            std::uint8_t* reply, std::uint32_t room, std::uint32_t& count)
{
    const auto request = USBDescriptorRequest{type, index}.pack();
    count = 0;
    return DETAIL::sendStandaloneRequest(handle, IOCTL_USBDEV_GET_DESCRIPTOR, request.data(),
                                         static_cast<std::uint32_t>(request.size()), reply, room, &count);
}

// A text with index 0, or one that cannot be read, is empty.
std::string stringOrEmpty(os::usb::DeviceFile* handle, std::uint8_t index)
{
    std::string text;
    if (index != 0)
        readStringDescriptor(handle, index, text);
    return text;
}

class OpenedPath {
public:
    explicit OpenedPath(const std::u16string& path) : file_(os::usb::openDeviceInterface(path)) {}
    ~OpenedPath() { os::usb::closeDevice(file_); }
    OpenedPath(const OpenedPath&) = delete;
    OpenedPath& operator=(const OpenedPath&) = delete;
    os::usb::DeviceFile* get() const { return file_; }

private:
    os::usb::DeviceFile* file_;
};
}  // namespace

bool readDeviceDescriptor(os::usb::DeviceFile* handle, USBDeviceInfo& info, bool withStrings)
{
    if (handle == nullptr)
        return false;
    std::array<std::uint8_t, os::usb::deviceDescriptorSize> reply{};
    std::uint32_t count = 0;
    if (getDescriptor(handle, USBDescriptorRequest::deviceType, 0, reply.data(),
                      static_cast<std::uint32_t>(reply.size()), count) != 0)
        return false;
    // Eighteen bytes are a device descriptor, whatever their first two say.
    const auto fields = os::usb::deviceDescriptorFields(std::span(reply.data(), count));
    if (!fields)
        return false;
    info.vendorId = fields->idVendor;
    info.productId = fields->idProduct;
    info.bcdDevice = fields->bcdDevice;
    if (withStrings) {
        info.product = stringOrEmpty(handle, fields->iProduct);
        info.manufacturer = stringOrEmpty(handle, fields->iManufacturer);
        info.serialNumber = stringOrEmpty(handle, fields->iSerialNumber);
    }
    return true;
}

bool readStringDescriptor(os::usb::DeviceFile* handle, std::uint8_t index, std::string& text)
{
    text.clear();
    std::array<std::uint8_t, stringReplyRoom> reply{};
    std::uint32_t count = 0;
    if (getDescriptor(handle, USBDescriptorRequest::stringType, index, reply.data(),
                      static_cast<std::uint32_t>(reply.size()), count) != 0)
        return false;
    return parseStringDescriptor(reply.data(), count, text);
}

bool readHidDeviceInfo(os::usb::DeviceFile* handle, USBDeviceInfo& info, bool withStrings)
{
    if (handle == nullptr)
        return false;
    os::usb::HidAttributes attributes;
    if (!os::usb::hidGetAttributes(handle, attributes))
        return false;
    info.vendorId = attributes.vendorId;
    info.productId = attributes.productId;
    info.bcdDevice = attributes.versionNumber;
    if (withStrings) {
        const auto read = [handle](os::usb::HidString which) {
            std::array<char16_t, 512> buffer{};  // 1024 bytes
            if (!os::usb::hidGetString(handle, which, buffer.data(),
                                       static_cast<std::uint32_t>(buffer.size() * sizeof(char16_t))))
                return std::string();
            return textWithin(buffer.data(), buffer.size());
        };
        info.manufacturer = read(os::usb::HidString::manufacturer);
        info.product = read(os::usb::HidString::product);
        info.serialNumber = read(os::usb::HidString::serialNumber);
    }
    return true;
}

bool readDeviceInfo(const std::u16string& path, USBDeviceInfo& info, bool withStrings)
{
    {
        OpenedPath file(path);
        if (file.get() != nullptr && readDeviceDescriptor(file.get(), info, withStrings))
            return true;
    }
    parseDevicePath(path, info);
    return !withStrings;
}

bool readDeviceInfoForFilter(const std::u16string& path, const USBDeviceFilter& filter, USBDeviceInfo& info,
                             bool withStrings)
{
    switch (filter.kind) {
    case kindUsbDevice:
        return readDeviceInfo(path, info, withStrings);
    case kindVendorAudio:
    case kindVendorDriver: {
        OpenedPath file(path);
        return file.get() != nullptr && readDeviceDescriptor(file.get(), info, withStrings);
    }
    case kindHid: {
        OpenedPath file(path);
        return file.get() != nullptr && readHidDeviceInfo(file.get(), info, withStrings);
    }
    default:
        return false;
    }
}

bool USBDeviceFilter::readDeviceInfo(const std::u16string& path, USBDeviceInfo& info, bool withStrings) const
{
    return readDeviceInfoForFilter(path, *this, info, withStrings);
}

namespace {
const os::usb::Guid& hidClass()
{
    static const os::usb::Guid guid = os::usb::hidGuid();
    return guid;
}
}  // namespace

bool resolveInterfaceGuid(const USBDeviceFilter& filter, os::usb::Guid& guid)
{
    const std::string& text = filter.interfaceGuid;
    if (text == usbGuidPlaceholder)
        return DETAIL::parseGuidText("{A5DCBF10-6530-11D2-901F-00C04FB951ED}", guid);
    if (text == hidGuidPlaceholder) {
        guid = hidClass();
        return true;
    }
    if (text == vtdfuGuidPlaceholder)
        return DETAIL::parseGuidText("{6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B61}", guid);
    if (text == vtiapGuidPlaceholder)
        return DETAIL::parseGuidText("{2C84A7E3-5F1B-4D62-9A0E-7B13C6D4E058}", guid);
    if (text == vtbdGuidPlaceholder)
        return DETAIL::parseGuidText("{B05E3D92-1A47-4C8F-8E26-54F9A0C3D71B}", guid);
    return DETAIL::parseGuidText(text, guid);
}

}  // namespace VT::VHL2
