#include "vt/usb/DescriptorParsing.h"

#include <algorithm>

#include "os/core/LittleEndian.h"
#include "vt/gp/Utf.h"

namespace VT::VHL2 {

bool parseStringDescriptor(const std::uint8_t* reply, std::size_t count, std::string& text)
{
    text.clear();
    if (reply == nullptr || count < 4)
        return false;
    // The text ends at the descriptor's own length, and never past what the device sent.
    const std::size_t endByte = std::min<std::size_t>(reply[0], count);
    std::u16string units;
    for (std::size_t at = 2; at + 1 < endByte; at += 2) {
        const char16_t unit = os::readLe16(reply + at);
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    text = VT::GP::toUtf8(units);
    return true;
}

bool parseInterfaceBroadcast(const std::uint8_t* record, std::size_t size, os::usb::Guid& interfaceClass,
                             std::u16string& name)
{
    constexpr std::size_t classAt = 12;
    constexpr std::size_t nameAt = 28;
    name.clear();
    if (record == nullptr || size < nameAt)
        return false;
    const std::uint8_t* g = record + classAt;
    interfaceClass.data1 = os::readLe32(g);
    interfaceClass.data2 = os::readLe16(g + 4);
    interfaceClass.data3 = os::readLe16(g + 6);
    std::copy(g + 8, g + 16, interfaceClass.data4);
    for (std::size_t at = nameAt; at + 1 < size; at += 2) {
        const char16_t unit = os::readLe16(record + at);
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    return true;
}

std::string textWithin(const char16_t* buffer, std::size_t units)
{
    if (buffer == nullptr)
        return {};
    const char16_t* end = std::find(buffer, buffer + units, u'\0');
    return VT::GP::toUtf8(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace VT::VHL2
