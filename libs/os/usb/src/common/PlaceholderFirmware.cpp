#include "os/usb/PlaceholderFirmware.h"

#include <atomic>

namespace os::usb {
namespace {
std::atomic<bool> gPlaceholder{false};
constexpr std::uint8_t dfuDnload = 1;
constexpr std::uint8_t vendorWrite0 = 0x1C;
constexpr std::uint8_t vendorWrite1 = 0x1D;
}  // namespace

void declarePlaceholderFirmware(bool placeholder)
{
    gPlaceholder.store(placeholder, std::memory_order_release);
}

bool placeholderFirmwareDeclared() { return gPlaceholder.load(std::memory_order_acquire); }

bool isFirmwareWrite(const ControlSetup& s)
{
    if (s.deviceToHost()) {
        return false;
    }
    const std::uint8_t type = (s.bmRequestType >> 5) & 3;
    if (type == 1) {
        return s.bRequest == dfuDnload && s.wLength > 0;
    }
    return type == 2 && (s.bRequest == vendorWrite0 || s.bRequest == vendorWrite1);
}

}  // namespace os::usb
