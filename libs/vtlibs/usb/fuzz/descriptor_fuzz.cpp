// Device replies are untrusted: the descriptor and text parsers must stay inside the bytes given
// and keep their results within what those bytes can hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/usb/Descriptors.h"
#include "vt/usb/DescriptorParsing.h"
#include "vt/usb/DevicePath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exact-size copy, so reading past the reply is caught by the sanitizer.
    std::vector<std::uint8_t> reply(data, data + size);
    const std::uint8_t* bytes = reply.empty() ? nullptr : reply.data();

    std::string text;
    if (VT::VHL2::parseStringDescriptor(bytes, reply.size(), text)) {
        // At most (size - 2) / 2 units, each at most 3 UTF-8 bytes.
        if (text.size() > 3 * ((reply.size() - 2) / 2))
            std::abort();
    } else if (!text.empty()) {
        std::abort();
    }

    // The device descriptor as the USB layer reads the driver's reply.
    const auto fields = os::usb::deviceDescriptorFields(reply);
    if (fields.has_value() != (reply.size() >= 18))
        std::abort();

    std::vector<char16_t> units(reply.size() / 2);
    if (!units.empty())
        std::memcpy(units.data(), reply.data(), units.size() * 2);
    const std::string hid = VT::VHL2::textWithin(units.empty() ? nullptr : units.data(), units.size());
    if (hid.size() > 3 * units.size())
        std::abort();

    os::usb::Guid interfaceClass;
    std::u16string name;
    if (VT::VHL2::parseInterfaceBroadcast(bytes, reply.size(), interfaceClass, name) !=
            (reply.size() >= 28) ||
        name.size() > (reply.size() >= 28 ? (reply.size() - 28) / 2 : 0))
        std::abort();

    VT::VHL2::USBDeviceInfo info;
    VT::VHL2::parseDevicePath(std::u16string(units.begin(), units.end()), info);
    return 0;
}
