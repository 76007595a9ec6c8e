#include "vt/usb/DevicePath.h"

namespace VT::VHL2 {

std::uint16_t parseHex4(const std::u16string& text, std::size_t position, std::uint16_t& value)
{
    value = 0;
    for (std::size_t i = position; i < text.size() && i < position + 4; ++i) {
        const char16_t c = text[i];
        if (c == 0)
            break;
        const int digit = c < u':' ? c - u'0' : c - u'a' + 10;
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return value;
}

namespace {
std::uint16_t idAfter(const std::u16string& path, std::u16string_view marker)
{
    const std::size_t at = path.find(marker);
    if (at == std::u16string::npos || at + 8 >= path.size())
        return 0;
    std::uint16_t value = 0;
    return parseHex4(path, at + marker.size(), value);
}
}  // namespace

std::u16string deviceInstanceOf(const std::u16string& path)
{
    const std::size_t first = path.find(u'#');
    const std::size_t second = first == std::u16string::npos ? first : path.find(u'#', first + 1);
    const std::size_t last = path.rfind(u'#');
    if (second == std::u16string::npos || last <= second)
        return {};
    return path.substr(second + 1, last - second - 1);
}

bool parseDevicePath(const std::u16string& path, USBDeviceInfo& info)
{
    info.vendorId = idAfter(path, u"#vid_");
    info.productId = idAfter(path, u"&pid_");
    info.bcdDevice = idAfter(path, u"&rev_");
    return true;
}

}  // namespace VT::VHL2
