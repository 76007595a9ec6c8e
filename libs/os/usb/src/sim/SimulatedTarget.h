#pragma once
// The simulated target device: its two firmwares (the application, product 0x0B70, and the DFU
// firmware, 0x0B72), their descriptors and strings, the revision words and paged vendor writes, the
// DFU state machine, and its presence on the bus (detach, drop-off, re-enumeration, plug, unplug).
// A request in, a reply out: it knows nothing of the bus that carries its requests, so any
// transport can drive it. Not thread-safe: the owner serialises every call and passes the time.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/Scenario.h"
#include "os/usb/UsbHost.h"
#include "sim/DfuMachine.h"

namespace os::usb::sim {

inline constexpr std::uint16_t vendorId = 0x5E1D;
inline constexpr std::uint16_t normalProductId = 0x0B70;
inline constexpr std::uint16_t updateProductId = 0x0B72;
inline constexpr std::size_t mainImageSize = 172288;
inline constexpr std::size_t secondaryImageSize = 16384;
inline constexpr std::uint8_t revisionRequest = 0xB3;
inline constexpr std::uint8_t vendorWriteFirst = 0x1C;

struct PresenceChange {
    UsbDeviceInfo device;
    bool arrived = false;
    Clock::TimePoint at{};
};

class SimulatedTarget {
public:
    SimulatedTarget(const Scenario& scenario, std::string port, Clock::TimePoint now);

    // Takes the transitions due by `now`; presence changes are appended for notification.
    void advance(Clock::TimePoint now, std::vector<PresenceChange>& changes);
    // The earliest time at which advance() would change something.
    std::optional<Clock::TimePoint> nextEvent() const;

    bool present() const { return present_; }
    // Changes each time the device enumerates anew; handles of an earlier one are stale.
    std::uint64_t generation() const { return generation_; }
    bool inUpdateMode() const { return updateMode_; }
    std::uint16_t productId() const { return updateMode_ ? updateProductId : normalProductId; }
    UsbDeviceInfo info() const;
    std::vector<std::uint8_t> deviceDescriptor() const;
    // As this enumeration gives it: config-descriptor faults of the scenario cut it or leave it out.
    std::vector<std::uint8_t> configDescriptor() const;
    std::uint8_t dfuInterfaceNumber() const { return updateMode_ ? 0 : 1; }

    RequestKind classify(const ControlSetup& setup) const;

    DfuReply control(const ControlSetup& setup, std::span<const std::uint8_t> out, Clock::TimePoint now,
                     const BlockFaults& faults);
    // The effect of a stall forced on this request.
    void forceStall(const ControlSetup& setup);
    UsbStatus reset(Clock::TimePoint now, std::vector<PresenceChange>& changes);

    void plug(Clock::TimePoint now, std::vector<PresenceChange>& changes);
    void unplug(Clock::TimePoint now, std::vector<PresenceChange>& changes);

    void expectFirmware(std::vector<std::uint8_t> main, std::vector<std::uint8_t> secondary);

    // Inspection.
    const DfuMachine& dfu() const { return dfu_; }
    std::uint16_t installedVersion() const { return appVersion_; }
    bool applicationValid() const { return appValid_; }
    std::uint16_t revision(int index) const { return revisions_[index & 1]; }
    const std::vector<std::uint8_t>& secondaryWritten(int index) const { return written_[index & 1]; }

private:
    struct Timed {
        enum class What { dropOff, appear } what;
        Clock::TimePoint at;
        bool updateMode = false;
    };

    void dropOff(Clock::TimePoint at, std::vector<PresenceChange>& changes);
    void appear(bool updateMode, Clock::TimePoint at, std::vector<PresenceChange>& changes);
    void scheduleReenumeration(Clock::TimePoint dropAt, bool updateMode, bool comesBack);
    std::vector<std::uint8_t> wholeConfigDescriptor() const;
    DfuReply standardRequest(const ControlSetup& setup);
    DfuReply vendorRequest(const ControlSetup& setup, std::span<const std::uint8_t> out);
    std::vector<std::uint8_t> stringDescriptor(std::uint8_t index) const;
    const std::string& serial() const;
    void installUpdate();

    Scenario scenario_;
    std::string port_;
    bool present_ = false;
    bool updateMode_ = false;
    std::uint64_t generation_ = 0;
    std::vector<Timed> timed_;

    // Firmware state, kept across re-enumerations.
    std::uint16_t appVersion_;
    bool appValid_ = true;
    std::array<std::uint16_t, 2> revisions_;
    std::array<std::vector<std::uint8_t>, 2> written_;  // the last complete secondary write of each
    std::array<std::vector<std::uint8_t>, 2> staging_;  // the pages of a write in progress
    std::array<std::uint16_t, 2> nextPage_{};
    std::vector<std::uint8_t> expectedSecondary_;
    DfuMachine dfu_;
};

}  // namespace os::usb::sim
