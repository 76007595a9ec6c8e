#pragma once
// The driver side of a USBDevice: the device file and the per-thread request records.
#include <cstdint>
#include <string>

#include "os/usb/Driver.h"
#include "vt/gp/PerThreadOverlapped.h"
#include "vt/usb/USBDevice.h"

namespace VT::VHL2 {

class USBDevice::OSImpl {
public:
    explicit OSImpl(USBDevice& owner) : owner_(owner) {}
    ~OSImpl() { close(); }
    OSImpl(const OSImpl&) = delete;
    OSImpl& operator=(const OSImpl&) = delete;

    bool open(const std::u16string& path);
    void close();
    // From the device descriptor, else ids from the owner's path (texts kept). Always true.
    bool readDeviceInfo(USBDeviceInfo& info);
    bool readDriverInfo(std::uint32_t& word);
    std::uint32_t deviceIoControl(std::uint32_t code, const void* input, std::uint32_t inputLength,
                                  void* output, std::uint32_t outputLength, std::uint32_t* bytesReturned,
                                  std::uint32_t timeoutMs, os::Event* abort);

private:
    USBDevice& owner_;
    os::usb::DeviceFile* handle_ = nullptr;
    std::uint32_t driverWord_ = 0;
    // Set when a request was left with the driver because its cancel did not complete: the
    // thread's record is still the driver's, so nothing more is sent until the device is closed.
    bool unusable_ = false;
    // Each calling thread gets its own request record, so two threads never share one.
    VT::GP::PerThreadOverlapped overlapped_{VT::GP::PerThreadOverlapped::eventForSlotB};
};

}  // namespace VT::VHL2
