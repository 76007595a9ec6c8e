#pragma once
// The simulated bus with the simulated target device, for tests: while a SimulatedBus lives it is
// the driver layer's USB host. Its device runs on the clock that was current when the bus was made
// (install a VirtualClock first, and destroy the bus before it); it records every request with
// the time it arrived, so tests can assert the exact sequence on the wire.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/Scenario.h"
#include "os/usb/UsbHost.h"

namespace os::usb {

struct WireRecord {
    enum class Kind : std::uint8_t {
        control,         // a control transfer reached the device (or failed on the way)
        reset,           // a port reset
        cancel,          // the host asked to cancel a transfer still in flight
        lateCompletion,  // a transfer completed after its cancel was asked for
        open,            // a device handle was opened (status tells whether it was refused)
        arrival,         // the device appeared on the bus
        removal,         // the device left the bus
    };
    Kind kind = Kind::control;
    Clock::TimePoint time{};
    std::uint16_t productId = 0;     // of the device as it was then
    ControlSetup setup;              // control transfers
    std::vector<std::uint8_t> data;  // the data sent (host-to-device) or the reply (device-to-host)
    UsbStatus status = UsbStatus::success;

    // For example "ctl 21 01 v=00a8 i=0000 l=256 -> success" or "reset -> noDevice".
    std::string summary() const;
};

class SimulatedBus {
public:
    // Throws std::invalid_argument when the scenario text does not parse.
    explicit SimulatedBus(std::string_view scenario = "normal");
    explicit SimulatedBus(const Scenario& scenario);
    ~SimulatedBus();
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    UsbHost& host();

    void plug();
    void unplug();
    bool present() const;
    std::uint16_t productId() const;  // 0x0B70 in normal mode, 0x0B72 in update mode
    std::uint8_t dfuState() const;    // DFU 1.1 state number
    std::uint8_t dfuStatus() const;

    // With these set, only exactly these images count as a correct update.
    void expectFirmware(std::span<const std::uint8_t> mainImage,
                        std::span<const std::uint8_t> secondaryImage);
    std::vector<std::uint8_t> receivedMainImage() const;
    std::vector<std::uint8_t> receivedSecondaryImage(int index) const;  // 0: request 0x1C, 1: 0x1D
    std::uint16_t installedVersion() const;
    std::uint16_t revision(int index) const;

    std::vector<WireRecord> record() const;
    // Only what went on the wire: control transfers and resets.
    std::vector<WireRecord> wire() const;
    void clearRecord();

    struct Core;

private:
    std::shared_ptr<Core> core_;
    UsbHost* previous_ = nullptr;
};

}  // namespace os::usb
