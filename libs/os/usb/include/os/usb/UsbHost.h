#pragma once
// The USB host below the driver stand-in: the devices present with their descriptors, and
// asynchronous control transfers and port resets on an opened device. Two hosts exist: libusb on
// real hardware and the simulated bus.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os::usb {

// How a host operation ended. toWin32Error gives the error number the driver layer reports.
enum class UsbStatus : std::uint8_t {
    success,
    stall,     // the device stalled the request (pipe error)
    noDevice,  // the device is gone
    ioError,
    accessDenied,
    busy,
    noMemory,
    overflow,  // the device sent more than asked for
    timedOut,
    cancelled,
    notSupported,
    invalidParameter,
};
std::uint32_t toWin32Error(UsbStatus status);
const char* toString(UsbStatus status);

// A device on the bus as a listing sees it: its port ("1-4.2" on hardware, "sim-1" on the simulated
// bus), its 18-byte device descriptor and its active configuration descriptor, whole.
struct UsbDeviceInfo {
    std::string port;
    std::vector<std::uint8_t> deviceDescriptor;
    std::vector<std::uint8_t> configDescriptor;
};

struct ControlSetup {
    std::uint8_t bmRequestType = 0;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;
    bool deviceToHost() const { return (bmRequestType & 0x80) != 0; }
};

// Called exactly once per transfer, on a host thread or before the submitting call returns.
using TransferDone = std::function<void(UsbStatus status, std::uint32_t actualLength)>;
using TransferBuffer = std::shared_ptr<std::vector<std::uint8_t>>;

// One opened device. Opening the same device twice yields the same handle while it lives.
class UsbDeviceHandle {
public:
    virtual ~UsbDeviceHandle() = default;
    // `buffer` holds wLength bytes: the data to send, or room for the reply. The host keeps it
    // alive until `done` has run. Answers an id for cancel (never 0).
    virtual std::uint64_t submitControl(const ControlSetup& setup, TransferBuffer buffer,
                                        TransferDone done) = 0;
    // A USB port reset; `done` reports its outcome (noDevice when the device re-enumerated).
    virtual std::uint64_t submitReset(TransferDone done) = 0;
    // Asks the transfer to end early. `done` still runs, with cancelled or with the outcome that
    // won the race; callers must not rely on either.
    virtual void cancel(std::uint64_t id) = 0;
    // False for a transfer that a cancel cannot end (a simulated fault standing for a driver that
    // loses a request): its `done` runs only when the device goes away or the host shuts down.
    virtual bool cancellable(std::uint64_t /*id*/) { return true; }
};

using HotplugSink = std::function<void(const UsbDeviceInfo& device, bool arrived)>;

class UsbHost {
public:
    virtual ~UsbHost() = default;
    // The devices present now, in a stable order. False with `error` when the bus cannot be read.
    virtual bool listDevices(std::vector<UsbDeviceInfo>& devices, UsbStatus& error) = 0;
    // Null with `error` (noDevice, accessDenied, busy, ...) on failure.
    virtual std::shared_ptr<UsbDeviceHandle> open(const std::string& port, UsbStatus& error) = 0;
    // Arrivals and removals of whole devices, on a thread of the host; an empty sink stops them.
    // After the call returns the previous sink is not running and is never called again.
    virtual void setHotplugSink(HotplugSink sink) = 0;
};

// The host the driver layer uses: one installed by a test, else the simulated bus when the
// environment variable VT_SIMULATED_DEVICE holds a scenario, else real hardware through libusb.
UsbHost& currentHost();
// Installs `host` (not owned) in place of the default one; nullptr restores the default. Answers
// the host installed before (nullptr for the default).
UsbHost* installHost(UsbHost* host);

}  // namespace os::usb
