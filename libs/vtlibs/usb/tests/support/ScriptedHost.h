#pragma once
// A USB host for tests whose devices and replies each test writes itself: which devices are present
// at a given clock time, and how class and vendor requests are answered. Standard descriptor reads
// are answered from the device's own descriptors. Every request and listing is recorded with the
// time of os::Clock. Installs itself as the driver layer's host while it lives.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/UsbHost.h"

namespace VT::VHL2::testing {

struct ScriptedDevice {
    std::string port = "sim-7";
    std::vector<std::uint8_t> deviceDescriptor;
    std::vector<std::uint8_t> configDescriptor;
    std::map<std::uint8_t, std::string> strings;  // string descriptor index -> ASCII text
};

// An 18-byte device descriptor: manufacturer string 1, product 2, serial 3 (0 when withSerial is false).
std::vector<std::uint8_t> deviceDescriptor(std::uint16_t vendorId, std::uint16_t productId,
                                           std::uint16_t bcdDevice, bool withSerial = true);
// A configuration with one DFU interface (number 0, protocol 1 application or 2 DFU mode) and its
// functional descriptor.
std::vector<std::uint8_t> dfuConfig(std::uint8_t protocol, std::uint8_t bmAttributes,
                                    std::uint16_t wDetachTimeOut, std::uint16_t wTransferSize);
// A configuration with one vendor-specific bulk interface and no DFU interface.
std::vector<std::uint8_t> bulkOnlyConfig();

// The target (vendor 0x5E1D) in application mode (0x0B70) or update mode (0x0B72).
ScriptedDevice targetDevice(bool updateMode, const std::string& serial, std::uint16_t bcdDevice = 0x0059,
                            std::uint8_t bmAttributes = 0x05, std::uint16_t wDetachTimeOut = 0,
                            std::uint16_t wTransferSize = 1024);

struct ScriptedReply {
    os::usb::UsbStatus status = os::usb::UsbStatus::success;
    std::vector<std::uint8_t> data;  // the reply of a device-to-host request (cut to wLength)
};

struct ScriptedRequest {
    os::Clock::TimePoint time{};
    std::string port;
    bool reset = false;
    os::usb::ControlSetup setup;
    std::vector<std::uint8_t> data;  // what a host-to-device request carried
};

// A 6-byte GETSTATUS reply.
ScriptedReply dfuStatusReply(std::uint8_t bStatus, std::uint32_t bwPollTimeout, std::uint8_t bState);

class ScriptedHost final : public os::usb::UsbHost {
public:
    using Presence = std::function<std::vector<ScriptedDevice>(os::Clock::TimePoint now)>;
    using Handler = std::function<ScriptedReply(const std::string& port, const os::usb::ControlSetup& setup,
                                                const std::vector<std::uint8_t>& out)>;
    using ResetHandler = std::function<os::usb::UsbStatus(const std::string& port)>;

    ScriptedHost();
    ~ScriptedHost() override;
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    void setDevices(std::vector<ScriptedDevice> devices);
    void setPresence(Presence presence);
    // Requests other than standard descriptor reads; without a handler they stall.
    void setHandler(Handler handler);
    // Without a handler a reset succeeds.
    void setResetHandler(ResetHandler handler);

    // Every request but the standard descriptor reads, in order.
    std::vector<ScriptedRequest> requests() const;
    // Class and vendor control requests only.
    std::vector<ScriptedRequest> classAndVendorRequests() const;
    std::vector<os::Clock::TimePoint> listings() const;
    void clearRecord();

    bool listDevices(std::vector<os::usb::UsbDeviceInfo>& devices, os::usb::UsbStatus& error) override;
    std::shared_ptr<os::usb::UsbDeviceHandle> open(const std::string& port,
                                                   os::usb::UsbStatus& error) override;
    void setHotplugSink(os::usb::HotplugSink) override {}

    // For the handles.
    std::uint64_t control(const std::string& port, const os::usb::ControlSetup& setup,
                          const os::usb::TransferBuffer& buffer, const os::usb::TransferDone& done);
    std::uint64_t reset(const std::string& port, const os::usb::TransferDone& done);

private:
    bool present(const std::string& port, ScriptedDevice& device);

    mutable std::mutex mutex_;
    Presence presence_;
    Handler handler_;
    ResetHandler resetHandler_;
    std::vector<ScriptedRequest> requests_;
    std::vector<os::Clock::TimePoint> listings_;
    std::uint64_t nextId_ = 0;
    os::usb::UsbHost* previous_ = nullptr;
};

}  // namespace VT::VHL2::testing
