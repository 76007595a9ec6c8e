#include "os/usb/Descriptors.h"

#include "os/core/LittleEndian.h"

namespace os::usb {
namespace {
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) { return readLe16(&b[at]); }

constexpr std::uint8_t typeDevice = 1;
constexpr std::uint8_t typeConfig = 2;
constexpr std::uint8_t typeInterface = 4;
constexpr std::uint8_t typeEndpoint = 5;
constexpr std::uint8_t typeDfuFunctional = 0x21;
}  // namespace

std::optional<DeviceDescriptor> deviceDescriptorFields(std::span<const std::uint8_t> b)
{
    if (b.size() < deviceDescriptorSize) {
        return std::nullopt;
    }
    DeviceDescriptor d;
    d.bLength = b[0];
    d.bDescriptorType = b[1];
    d.bcdUSB = le16(b, 2);
    d.bDeviceClass = b[4];
    d.bMaxPacketSize0 = b[7];
    d.idVendor = le16(b, 8);
    d.idProduct = le16(b, 10);
    d.bcdDevice = le16(b, 12);
    d.iManufacturer = b[14];
    d.iProduct = b[15];
    d.iSerialNumber = b[16];
    d.bNumConfigurations = b[17];
    return d;
}

std::optional<DeviceDescriptor> parseDeviceDescriptor(std::span<const std::uint8_t> b)
{
    auto d = deviceDescriptorFields(b);
    if (!d || d->bLength < deviceDescriptorSize || d->bDescriptorType != typeDevice) {
        return std::nullopt;
    }
    return d;
}

const InterfaceInfo* ConfigDescriptor::findInterface(std::uint8_t number) const
{
    for (const auto& i : interfaces) {
        if (i.number == number && i.alternate == 0) {
            return &i;
        }
    }
    return nullptr;
}

const InterfaceInfo* ConfigDescriptor::findDfu() const
{
    for (const auto& i : interfaces) {
        if (i.isDfu()) {
            return &i;
        }
    }
    return nullptr;
}

std::optional<ConfigDescriptor> parseConfigDescriptor(std::span<const std::uint8_t> b)
{
    if (b.size() < 9 || b[0] < 9 || b[1] != typeConfig) {
        return std::nullopt;
    }
    const std::size_t total = le16(b, 2);
    if (total < b[0] || total > b.size()) {
        return std::nullopt;
    }
    ConfigDescriptor c;
    c.bConfigurationValue = b[5];
    c.bmAttributes = b[7];
    std::size_t at = b[0];
    while (at < total) {
        if (total - at < 2) {
            return std::nullopt;
        }
        const std::size_t len = b[at];
        const std::uint8_t type = b[at + 1];
        if (len < 2 || len > total - at) {
            return std::nullopt;
        }
        const auto d = b.subspan(at, len);
        if (type == typeInterface && len >= 9) {
            InterfaceInfo i;
            i.number = d[2];
            i.alternate = d[3];
            i.interfaceClass = d[5];
            i.subClass = d[6];
            i.protocol = d[7];
            c.interfaces.push_back(std::move(i));
        } else if (type == typeEndpoint && len >= 7 && !c.interfaces.empty()) {
            c.interfaces.back().endpoints.push_back({d[2], d[3]});
        } else if (type == typeDfuFunctional && len >= 7 && !c.interfaces.empty() &&
                   c.interfaces.back().isDfu() && !c.interfaces.back().dfu) {
            // Type 0x21 is also the HID descriptor: it counts only after a DFU interface.
            DfuFunctional f;
            f.bmAttributes = d[2];
            f.wDetachTimeOut = le16(d, 3);
            f.wTransferSize = le16(d, 5);
            f.bcdDFUVersion = len >= 9 ? le16(d, 7) : 0x0100;
            c.interfaces.back().dfu = f;
        }
        at += len;
    }
    return c;
}

std::optional<RawDescriptors> splitSysfsDescriptors(std::span<const std::uint8_t> blob, std::uint8_t active)
{
    if (!parseDeviceDescriptor(blob)) {
        return std::nullopt;
    }
    RawDescriptors out;
    const std::size_t devLen = blob[0];
    if (devLen > blob.size()) {
        return std::nullopt;
    }
    out.device.assign(blob.begin(), blob.begin() + 18);
    std::size_t at = devLen;
    std::optional<std::span<const std::uint8_t>> first;
    while (blob.size() - at >= 9) {
        const auto rest = blob.subspan(at);
        if (rest[1] != typeConfig || rest[0] < 9) {
            break;
        }
        const std::size_t total = le16(rest, 2);
        if (total < 9 || total > rest.size()) {
            break;
        }
        const auto config = rest.first(total);
        if (!first) {
            first = config;
        }
        if (active != 0 && config[5] == active) {
            out.config.assign(config.begin(), config.end());
            return out;
        }
        at += total;
    }
    if (!first) {
        return std::nullopt;
    }
    out.config.assign(first->begin(), first->end());
    return out;
}

}  // namespace os::usb
