#pragma once
// The engine on the simulated target, on a virtual clock (or the real one), with the wire record
// turned into the steps of an update, so that tests can state the exact sequence of requests.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/SimulatedBus.h"
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

namespace enginetest {

// One request of the wire record, as the update sees it.
struct Step {
    enum class Kind { dnload, getStatus, getState, abort, detach, vendorWrite, revisionRead, finish, other };
    Kind kind = Kind::other;
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wLength = 0;
    std::vector<std::uint8_t> data;  // sent or received
    os::Clock::TimePoint time{};
    bool ok = true;  // the device answered it
};
std::vector<Step> stepsOf(const std::vector<os::usb::WireRecord>& wire);
std::size_t countOf(const std::vector<Step>& steps, Step::Kind kind);
// Index of the first step of that kind at or after `from`, or none.
std::optional<std::size_t> find(const std::vector<Step>& steps, Step::Kind kind, std::size_t from = 0);

class UpdateRig {
public:
    // With a virtual clock unless `realClock`; the bus runs on the same clock.
    explicit UpdateRig(std::string_view scenario, bool realClock = false);

    std::int64_t msSince(os::Clock::TimePoint t) const;
    void sleepMs(std::int64_t ms);
    // Polls the result as the wizard does (every 40 ms) until it is no longer 0 or `limitMs` passed.
    int waitForResult(std::int64_t limitMs = 600000);
    // Time at which waitForResult first saw a result.
    os::Clock::TimePoint resultSeenAt() const { return resultSeenAt_; }

    // rescan and enterDfuMode, both expected to succeed.
    void bringIntoDfuMode();

    os::Clock& clock() const { return os::Clock::current(); }

    // Destroyed in reverse: the engine (which awaits its worker), the result it may still store
    // into until then, the bus, then the clock.
    std::unique_ptr<os::VirtualClock> virtualClock;
    std::unique_ptr<os::ScopedClock> scoped;
    std::unique_ptr<os::usb::SimulatedBus> bus;
    std::atomic<int> result{99};
    std::unique_ptr<VT::HPQ7G3UpdaterUpgradeLogic> engine;

private:
    os::Clock::TimePoint resultSeenAt_{};
};

}  // namespace enginetest
