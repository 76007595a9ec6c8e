#include "USBDeviceOSImpl.h"

#include <array>

#include "DriverRequest.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "vt/usb/DevicePath.h"
#include "vt/usb/DriverRequests.h"

namespace VT::VHL2 {

bool USBDevice::OSImpl::open(const std::u16string& path)
{
    close();  // callers close first; a handle left open would otherwise leak
    handle_ = os::usb::openDeviceInterface(path);
    return handle_ != nullptr;
}

void USBDevice::OSImpl::close()
{
    if (handle_ != nullptr) {
        // Takes back every request, an abandoned one too.
        os::usb::closeDevice(handle_);
        handle_ = nullptr;
    }
    unusable_ = false;
}

bool USBDevice::OSImpl::readDeviceInfo(USBDeviceInfo& info)
{
    if (readDeviceDescriptor(handle_, info, true))
        return true;
    return parseDevicePath(owner_.path(), info);
}

bool USBDevice::OSImpl::readDriverInfo(std::uint32_t& word)
{
    if (driverWord_ != 0) {
        word = driverWord_;
        return true;
    }
    std::array<std::uint8_t, USBDriverInfo::size> reply{};
    std::uint32_t count = 0;
    if (unusable_)
        return false;
    bool abandoned = false;
    const std::uint32_t result =
        DETAIL::sendStandaloneRequest(handle_, IOCTL_USBDEV_GET_DRIVER_INFO, nullptr, 0, reply.data(),
                                      static_cast<std::uint32_t>(reply.size()), &count, &abandoned);
    unusable_ = unusable_ || abandoned;
    if (result != 0 || count < reply.size())
        return false;
    driverWord_ = USBDriverInfo::parse(reply).word();
    word = driverWord_;
    return true;
}

std::uint32_t USBDevice::OSImpl::deviceIoControl(std::uint32_t code, const void* input,
                                                 std::uint32_t inputLength, void* output,
                                                 std::uint32_t outputLength, std::uint32_t* bytesReturned,
                                                 std::uint32_t timeoutMs, os::Event* abort)
{
    if (unusable_)
        return os::error::notReady;
    const std::uint32_t waitMs = timeoutMs != 0 ? timeoutMs : defaultRequestTimeoutMs;
    VT::GP::PerThreadOverlapped::Entry* entry = overlapped_.get(os::currentThreadId());
    bool abandoned = false;
    const std::uint32_t result =
        DETAIL::sendRequest(handle_, code, input, inputLength, output, outputLength, bytesReturned,
                            entry->slotB.overlapped, waitMs, abort, &abandoned);
    if (abandoned)
        unusable_ = true;
    return result;
}

}  // namespace VT::VHL2
