// Arrivals and removals of device interfaces, fanned out to subscribers from the host's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "os/core/Clock.h"
#include "os/usb/Driver.h"
#include "os/usb/SimulatedBus.h"
#include "support/DriverCalls.h"

using namespace std::chrono_literals;
using os::usb::InterfaceChange;
using os::usb::SimulatedBus;
namespace ic = os::usb::interfaceClass;

namespace {
struct Collector {
    std::mutex m;
    std::vector<InterfaceChange> changes;
    int id = 0;

    Collector()
    {
        id = os::usb::subscribeInterfaceChanges([this](const InterfaceChange& c) {
            std::lock_guard<std::mutex> g(m);
            changes.push_back(c);
        });
    }
    ~Collector() { stop(); }
    void stop()
    {
        if (id != 0) {
            os::usb::unsubscribeInterfaceChanges(id);
            id = 0;
        }
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> g(m);
        return changes.size();
    }
    // Waits on the clock until `n` changes have come, or a second has passed.
    std::vector<InterfaceChange> await(std::size_t n)
    {
        for (int i = 0; i < 1000 && count() < n; ++i) {
            os::Clock::current().sleepFor(1ms);
        }
        std::lock_guard<std::mutex> g(m);
        return changes;
    }
};
}  // namespace

TEST(InterfaceChanges, EachInterfacePathOfADeviceArrivesAndLeaves)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus;
    const auto dfu = os::usb::listDeviceInterfaces(ic::dfuDriver);
    const auto hid = os::usb::listDeviceInterfaces(ic::hid);
    Collector sink;
    bus.unplug();
    bus.plug();
    const auto changes = sink.await(8);
    ASSERT_EQ(changes.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(changes[i].arrived, i >= 4) << i;
    }
    // The same four paths leave and come back, each under its class.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(changes[i].path, changes[i + 4].path);
        EXPECT_EQ(changes[i].interfaceClass, changes[i + 4].interfaceClass);
        if (changes[i].interfaceClass == ic::dfuDriver) {
            EXPECT_EQ(changes[i].path, dfu.front());
        }
        if (changes[i].interfaceClass == ic::hid) {
            EXPECT_EQ(changes[i].path, hid.front());
        }
    }
}

TEST(InterfaceChanges, ReEnumerationAfterDetachIsSeenAsRemovalAndArrivalOfTheNewPath)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("reenum-delay=200");
    Collector sink;
    {
        usbtest::File file{ic::dfuDriver};
        ASSERT_TRUE(usbtest::call(file.get(), usbtest::code::dfuDetach).ok);
    }
    const auto changes = sink.await(6);
    std::vector<std::pair<bool, std::string>> dfu;
    for (const auto& c : changes) {
        if (c.interfaceClass == ic::dfuDriver) {
            dfu.emplace_back(c.arrived, usbtest::narrow(c.path).substr(0, 29));
        }
    }
    EXPECT_EQ(dfu, (std::vector<std::pair<bool, std::string>>{{false, R"(\\?\usb#vid_5e1d&pid_0b70&rev)"},
                                                              {true, R"(\\?\usb#vid_5e1d&pid_0b72&rev)"}}));
}

TEST(InterfaceChanges, AfterUnsubscribeNothingMoreArrivesAndASinkMayLeaveFromInside)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus;
    int calls = 0;
    int self = 0;
    self = os::usb::subscribeInterfaceChanges([&](const InterfaceChange&) {
        ++calls;
        os::usb::unsubscribeInterfaceChanges(self);
    });
    Collector other;
    bus.unplug();
    other.await(4);
    EXPECT_EQ(calls, 1);
    other.stop();
    bus.plug();
    os::Clock::current().sleepFor(50ms);
    EXPECT_EQ(other.count(), 4u);
    EXPECT_EQ(calls, 1);
}

TEST(InterfaceChanges, OnlyTheCurrentHostIsHeard)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus outer;
    Collector sink;
    {
        SimulatedBus inner("serial=INNER");
        outer.unplug();
        inner.unplug();
        sink.await(4);
        os::Clock::current().sleepFor(20ms);
        EXPECT_EQ(sink.count(), 4u);
    }
    outer.plug();
    EXPECT_EQ(sink.await(8).size(), 8u);
}
