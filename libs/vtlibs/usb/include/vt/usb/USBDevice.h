#pragma once
// One opened device behind one of the maker's drivers, opened by its device-interface path. Every
// exchange is a driver request that answers an os::error number (0 success); a request waits at
// most its time-out (500 ms by default) and, when it is given up, is cancelled and has completed
// before the call returns.
#include <cstdint>
#include <memory>
#include <string>

#include "os/usb/Driver.h"
#include "vt/usb/USBDeviceInfo.h"

namespace os {
class Event;
}

namespace VT::VHL2 {

// Names a device to open: its device-interface path (lower case when the enumerator made it).
struct USBDeviceOSHandle {
    std::u16string path;
};

// A transfer on the default pipe. bmRequestType as on the wire: bit 7 device-to-host, bits 5-6
// the type, bits 0-1 the recipient.
struct USBControlRequest {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    void* data = nullptr;           // bytes to send, or room for wLength bytes to receive
    std::uint32_t transferred = 0;  // bytes received by a device-to-host transfer, else 0
};

// The time-out that a time-out of 0 stands for.
inline constexpr std::uint32_t defaultRequestTimeoutMs = 500;

class USBDevice {
public:
    USBDevice();
    virtual ~USBDevice();
    USBDevice(const USBDevice&) = delete;
    USBDevice& operator=(const USBDevice&) = delete;

    // Opens the path and reads the description (from the device, else from the path); then calls
    // onOpened. Fails only when the path cannot be opened. Call on a closed device.
    bool open(const USBDeviceOSHandle& handle);
    void close();

    // 14 when the data of a host-to-device transfer cannot be staged; otherwise the request's result.
    virtual std::uint32_t controlTransfer(USBControlRequest& request);

    // One driver request. timeoutMs 0 means defaultRequestTimeoutMs. 258 when the wait ran out,
    // 1223 when `abort` was set first; 31 for IOCTL_USBDEV_FUNCTION_810 counts as success.
    std::uint32_t deviceIoControl(std::uint32_t code, const void* input, std::uint32_t inputLength,
                                  void* output, std::uint32_t outputLength, std::uint32_t* bytesReturned,
                                  std::uint32_t timeoutMs, os::Event* abort);

    // The driver's version word (bytes 2, 3 and 4 of its reply, most significant first), cached.
    bool readDriverInfo(std::uint32_t& word);

    bool isOpen() const { return open_; }
    const std::u16string& path() const { return path_; }
    const USBDeviceInfo& info() const { return info_; }

    class OSImpl;

protected:
    // Called after every successful open; its result is not looked at.
    virtual bool onOpened();

    USBDeviceInfo info_;

private:
    std::unique_ptr<OSImpl> os_;
    bool open_ = false;
    std::u16string path_;
};

// Reads the device descriptor (ids, release number and, with withStrings, the three texts; a text
// with index 0 or an unreadable one is empty). False for a null handle or a short reply.
bool readDeviceDescriptor(os::usb::DeviceFile* handle, USBDeviceInfo& info, bool withStrings);
// Reads string descriptor `index` (language 0) as UTF-8. False, with an empty text, on failure.
bool readStringDescriptor(os::usb::DeviceFile* handle, std::uint8_t index, std::string& text);

// Whether the layer's diagnostics for `name` are switched on (none are unless enabled).
bool isTraceComponentEnabled(const char* name);
void enableTraceComponent(const char* name);

}  // namespace VT::VHL2
