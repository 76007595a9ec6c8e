#include "os/usb/PlaceholderFirmware.h"

#include <atomic>

namespace os::usb {
namespace {
std::atomic<bool> gPlaceholder{false};
constexpr std::uint8_t kDfuDnload = 1;
constexpr std::uint8_t kVendorWrite0 = 0x1C;
constexpr std::uint8_t kVendorWrite1 = 0x1D;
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
        return s.bRequest == kDfuDnload && s.wLength > 0;
    }
    return type == 2 && (s.bRequest == kVendorWrite0 || s.bRequest == kVendorWrite1);
}

}  // namespace os::usb
