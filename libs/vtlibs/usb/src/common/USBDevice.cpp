#include "vt/usb/USBDevice.h"

#include <cstring>
#include <memory>
#include <new>

#include "os/core/Error.h"
#include "osimpl/USBDeviceOSImpl.h"
#include "vt/usb/DriverRequests.h"

namespace VT::VHL2 {

USBDevice::USBDevice() : os_(std::make_unique<OSImpl>(*this)) {}

USBDevice::~USBDevice() = default;

bool USBDevice::open(const USBDeviceOSHandle& handle)
{
    open_ = os_->open(handle.path);
    if (!open_)
        return false;
    path_ = handle.path;
    if (os_->readDeviceInfo(info_)) {
        onOpened();
        return open_;
    }
    os_->close();
    open_ = false;
    return false;
}

void USBDevice::close()
{
    path_.clear();
    open_ = false;
    os_->close();
}

bool USBDevice::onOpened() { return true; }

std::uint32_t USBDevice::deviceIoControl(std::uint32_t code, const void* input, std::uint32_t inputLength,
                                         void* output, std::uint32_t outputLength,
                                         std::uint32_t* bytesReturned, std::uint32_t timeoutMs,
                                         os::Event* abort)
{
    return os_->deviceIoControl(code, input, inputLength, output, outputLength, bytesReturned, timeoutMs,
                                abort);
}

bool USBDevice::readDriverInfo(std::uint32_t& word) { return os_->readDriverInfo(word); }

std::uint32_t USBDevice::controlTransfer(USBControlRequest& request)
{
    request.transferred = 0;
    const auto header = USBControlHeader::fromSetup(request.bmRequestType, request.bRequest, request.wValue,
                                                    request.wIndex, request.wLength)
                            .pack();
    const auto headerLength = static_cast<std::uint32_t>(header.size());

    if (request.data == nullptr || request.wLength == 0)
        return deviceIoControl(IOCTL_USBDEV_CONTROL_TRANSFER, header.data(), headerLength, nullptr, 0,
                               nullptr, 0, nullptr);

    if (request.bmRequestType & 0x80)
        return deviceIoControl(IOCTL_USBDEV_CONTROL_TRANSFER, header.data(), headerLength, request.data,
                               request.wLength, &request.transferred, 0, nullptr);

    const std::size_t total = header.size() + request.wLength;
    std::unique_ptr<std::uint8_t[]> staged(new (std::nothrow) std::uint8_t[total]);
    if (!staged)
        return os::error::outOfMemory;
    std::memcpy(staged.get(), header.data(), header.size());
    std::memcpy(staged.get() + header.size(), request.data, request.wLength);
    return deviceIoControl(IOCTL_USBDEV_CONTROL_TRANSFER, staged.get(), static_cast<std::uint32_t>(total),
                           nullptr, 0, nullptr, 0, nullptr);
}

}  // namespace VT::VHL2
