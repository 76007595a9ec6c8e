#pragma once
// A virtual clock installed for the test's life with the simulated bus running on it.
#include <chrono>
#include <string>
#include <string_view>

#include "os/core/Clock.h"
#include "os/usb/Driver.h"
#include "os/usb/SimulatedBus.h"
#include "vt/usb/USBDeviceFilter.h"

namespace VT::VHL2::testing {

struct SimulatedDevice {
    explicit SimulatedDevice(std::string_view scenario = "normal");

    // Virtual milliseconds since the bench was made.
    std::int64_t elapsedMs() const;
    // Lets virtual time run on (the calling thread sleeps on the clock).
    void sleepMs(std::int64_t ms);

    os::VirtualClock clock;
    os::ScopedClock scoped{clock};
    os::usb::SimulatedBus bus;
    os::Clock::TimePoint start;
};

// The interface class a filter names (resolveInterfaceGuid must succeed).
os::usb::Guid classOf(const USBDeviceFilter& filter);
// The first listed path of the class the filter names; empty when none.
std::u16string firstPath(const USBDeviceFilter& filter);
std::string narrow(const std::u16string& text);

}  // namespace VT::VHL2::testing
