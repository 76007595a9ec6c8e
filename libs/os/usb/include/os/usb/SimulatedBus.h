#pragma once
// The simulated bus with the simulated target device (and any further devices the scenario names,
// on ports sim-1, sim-2, ...), for tests: while a SimulatedBus lives it is the driver layer's USB
// host. Its devices run on the clock that was current when the bus was made (install a
// VirtualClock first, and destroy the bus before it); it records every request with the time it
// arrived, so tests can assert the exact sequence on the wire. Inspection defaults to device 0.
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
    std::size_t device = 0;          // which device of the scenario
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
    explicit SimulatedBus(const std::vector<Scenario>& devices);
    ~SimulatedBus();
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    UsbHost& host();
    std::size_t deviceCount() const;

    void plug(std::size_t device = 0);
    void unplug(std::size_t device = 0);
    bool present(std::size_t device = 0) const;
    // 0x0B70 in normal mode, 0x0B72 in update mode
    std::uint16_t productId(std::size_t device = 0) const;
    std::uint8_t dfuState(std::size_t device = 0) const;  // DFU 1.1 state number
    std::uint8_t dfuStatus(std::size_t device = 0) const;

    // With these set, only exactly these images count as a correct update (on every device).
    void expectFirmware(std::span<const std::uint8_t> mainImage,
                        std::span<const std::uint8_t> secondaryImage);
    std::vector<std::uint8_t> receivedMainImage(std::size_t device = 0) const;
    // index 0: request 0x1C, 1: 0x1D
    std::vector<std::uint8_t> receivedSecondaryImage(int index, std::size_t device = 0) const;
    std::uint16_t installedVersion(std::size_t device = 0) const;
    std::uint16_t revision(int index, std::size_t device = 0) const;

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
