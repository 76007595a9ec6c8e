#include "support/SimulatedDevice.h"

#include <gtest/gtest.h>

#include "vt/usb/USBDeviceInfo.h"

namespace VT::VHL2::testing {

SimulatedDevice::SimulatedDevice(std::string_view scenario) : bus(scenario), start(clock.now()) {}

std::int64_t SimulatedDevice::elapsedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
}

void SimulatedDevice::sleepMs(std::int64_t ms) { clock.sleepFor(std::chrono::milliseconds(ms)); }

os::usb::Guid classOf(const USBDeviceFilter& filter)
{
    os::usb::Guid guid;
    EXPECT_TRUE(resolveInterfaceGuid(filter, guid)) << filter.interfaceGuid;
    return guid;
}

std::u16string firstPath(const USBDeviceFilter& filter)
{
    const auto paths = os::usb::listDeviceInterfaces(classOf(filter));
    return paths.empty() ? std::u16string() : paths.front();
}

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace VT::VHL2::testing
