#include "common/DevicePaths.h"

#include <cstdio>

#include "os/usb/Descriptors.h"

namespace os::usb {
namespace {
constexpr std::uint16_t makerVendorId = 0x5E1D;

std::u16string widen(const std::string& s) { return {s.begin(), s.end()}; }

std::u16string makePath(const char* bus, const DeviceDescriptor& d, int interfaceNumber,
                        const std::string& port, const Guid& guid)
{
    char head[64];
    if (interfaceNumber < 0) {
        std::snprintf(head, sizeof head, "\\\\?\\%s#vid_%04x&pid_%04x&rev_%04x#", bus, d.idVendor,
                      d.idProduct, d.bcdDevice);
    } else {
        std::snprintf(head, sizeof head, "\\\\?\\%s#vid_%04x&pid_%04x&rev_%04x&mi_%02x#", bus, d.idVendor,
                      d.idProduct, d.bcdDevice, interfaceNumber & 0xFF);
    }
    return toLowerAscii(widen(head + port + "#" + guidText(guid)));
}
}  // namespace

std::string guidText(const Guid& g)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.data1, g.data2,
                  g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6],
                  g.data4[7]);
    return buf;
}

std::u16string toLowerAscii(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return out;
}

std::vector<InterfacePath> interfacePaths(const UsbDeviceInfo& device)
{
    std::vector<InterfacePath> out;
    const auto d = parseDeviceDescriptor(device.deviceDescriptor);
    if (!d) {
        return out;
    }
    out.push_back(
        {interfaceClass::usbDevice, makePath("usb", *d, -1, device.port, interfaceClass::usbDevice), -1});
    const auto config = parseConfigDescriptor(device.configDescriptor);
    if (!config) {
        return out;
    }
    const bool maker = d->idVendor == makerVendorId;
    for (const auto& i : config->interfaces) {
        if (i.alternate != 0) {
            continue;
        }
        if (i.isHid()) {
            out.push_back({interfaceClass::hid,
                           makePath("hid", *d, i.number, device.port, interfaceClass::hid), i.number});
        } else if (maker && i.isDfu()) {
            out.push_back({interfaceClass::dfuDriver,
                           makePath("usb", *d, i.number, device.port, interfaceClass::dfuDriver), i.number});
        } else if (maker && i.interfaceClass == 0xFF) {
            bool bulk = false;
            for (const auto& e : i.endpoints) {
                bulk = bulk || e.isBulk();
            }
            if (bulk) {
                out.push_back({interfaceClass::bulkDataDriver,
                               makePath("usb", *d, i.number, device.port, interfaceClass::bulkDataDriver),
                               i.number});
            }
        }
    }
    return out;
}

}  // namespace os::usb
