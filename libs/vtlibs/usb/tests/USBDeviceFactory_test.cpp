#include "vt/usb/USBDeviceFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "os/msg/Loop.h"
#include "osimpl/USBDeviceFactoryOSImpl.h"
#include "support/SimulatedDevice.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/USBDeviceChangeSource.h"

namespace VT::VHL2 {
namespace {

using testing::narrow;
using testing::SimulatedDevice;

struct Seen {
    std::vector<std::string> arrived;
    std::vector<std::string> removed;
    std::vector<USBDeviceFilter> filters;
};

void watch(USBDeviceFactory& factory, Seen& seen)
{
    factory.setCallbacks(
        [&seen](const USBDeviceOSHandle& h, const USBDeviceFilter& f) {
            seen.arrived.push_back(narrow(h.path));
            seen.filters.push_back(f);
        },
        [&seen](const USBDeviceOSHandle& h, const USBDeviceFilter&) {
            seen.removed.push_back(narrow(h.path));
        });
}

std::vector<std::string> listed(const USBDeviceFilter& filter)
{
    std::vector<std::string> out;
    for (const auto& p : os::usb::listDeviceInterfaces(testing::classOf(filter)))
        out.push_back(narrow(p));
    return out;
}

std::size_t deviceDescriptorReads(const os::usb::SimulatedBus& bus)
{
    std::size_t n = 0;
    for (const auto& r : bus.wire())
        n += r.setup.bRequest == 6 && (r.setup.wValue >> 8) == 1;
    return n;
}

const USBDeviceFilter dfuClassByText{kindVendorDriver, "{6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B61}",
                                     "IOUSBDevice", 0x5E1D, 0x0B70};

TEST(USBDeviceFactory, TargetFilterReportsTheNormalModeDeviceWithTheFilterCopy)
{
    SimulatedDevice sim;
    USBDeviceFactory factory;
    Seen seen;
    watch(factory, seen);
    EXPECT_FALSE(factory.lastScanResult());

    ASSERT_TRUE(factory.scan(targetDfuInterface, false));
    EXPECT_TRUE(factory.lastScanResult());
    ASSERT_EQ(seen.arrived, listed(targetDfuInterface));
    ASSERT_EQ(seen.arrived.size(), 1u);
    EXPECT_NE(seen.arrived[0].find("#vid_5e1d&pid_0b70&"), std::string::npos);
    EXPECT_EQ(seen.filters[0].interfaceGuid, targetDfuInterface.interfaceGuid);
    EXPECT_EQ(seen.filters[0].productId, 0x0B70);

    // Met again without a stop: reported again.
    ASSERT_TRUE(factory.scan(targetDfuInterface, false));
    EXPECT_EQ(seen.arrived.size(), 2u);
    factory.stop();
    EXPECT_FALSE(factory.lastScanResult());
}

TEST(USBDeviceFactory, NormalModeFilterReadsButDoesNotReportAnUpdateModeDevice)
{
    SimulatedDevice sim("mode=dfu");
    ASSERT_EQ(listed(targetDfuInterface).size(), 1u);
    USBDeviceFactory factory;
    Seen seen;
    watch(factory, seen);

    sim.bus.clearRecord();
    ASSERT_TRUE(factory.scan(targetDfuInterface, false));
    EXPECT_TRUE(seen.arrived.empty());
    EXPECT_EQ(deviceDescriptorReads(sim.bus), 1u);  // opened and read

    // Its own update-mode id is accepted; an explicit class text decides by opening alone.
    USBDeviceFilter updateMode = targetDfuInterface;
    updateMode.productId = 0x0B72;
    ASSERT_TRUE(factory.scan(updateMode, false));
    EXPECT_EQ(seen.arrived.size(), 1u);
    sim.bus.clearRecord();
    ASSERT_TRUE(factory.scan(dfuClassByText, false));
    EXPECT_EQ(seen.arrived.size(), 2u);
    EXPECT_EQ(deviceDescriptorReads(sim.bus), 0u);
}

TEST(USBDeviceFactory, PlaceholderFiltersReportEveryInterfaceThatOpens)
{
    SimulatedDevice sim;
    for (std::size_t row = 0; row < 4; ++row) {
        const USBDeviceFilter& filter = *deviceTable[row].interfaces[0];
        SCOPED_TRACE(filter.interfaceGuid + " vendor " + std::to_string(filter.vendorId));
        USBDeviceFactory factory;
        Seen seen;
        watch(factory, seen);
        ASSERT_TRUE(factory.scan(filter, false));
        EXPECT_FALSE(seen.arrived.empty());
        EXPECT_EQ(seen.arrived, listed(filter));
    }
}

TEST(USBDeviceFactory, InterfacesThatCannotBeOpenedAreSkipped)
{
    {
        SimulatedDevice sim("exclusive");
        USBDevice holder;
        ASSERT_TRUE(holder.open({testing::firstPath(targetDfuInterface)}));
        USBDeviceFactory factory;
        Seen seen;
        watch(factory, seen);
        EXPECT_TRUE(factory.scan(dfuClassByText, false));
        EXPECT_TRUE(factory.scan(targetDfuInterface, false));
        EXPECT_TRUE(seen.arrived.empty());
    }
    {
        SimulatedDevice sim("vanish-on-open");
        USBDeviceFactory factory;
        Seen seen;
        watch(factory, seen);
        EXPECT_TRUE(factory.scan(*deviceTable[0].interfaces[0], false));
        EXPECT_TRUE(seen.arrived.empty());
    }
}

TEST(USBDeviceFactory, UnresolvableClassFailsTheScan)
{
    SimulatedDevice sim;
    USBDeviceFactory factory;
    Seen seen;
    watch(factory, seen);
    for (const char* text :
         {"", "not-a-guid", "{6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B6}", "6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B61",
          "{6E2B1F40-7C3D-4A95-B1E8-3D0C5A7F2B6G}", "{6E2B1F40+7C3D-4A95-B1E8-3D0C5A7F2B61}"}) {
        SCOPED_TRACE(text);
        USBDeviceFilter f{kindVendorDriver, text, "IOUSBDevice", 0, 0};
        EXPECT_FALSE(factory.scan(f, false));
        EXPECT_FALSE(factory.lastScanResult());
    }
    EXPECT_TRUE(seen.arrived.empty());
    // Lower-case digits are as good as upper-case ones.
    USBDeviceFilter lower{kindVendorDriver, "{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61}", "IOUSBDevice", 0, 0};
    EXPECT_TRUE(factory.scan(lower, false));
    EXPECT_EQ(seen.arrived.size(), 1u);
}

TEST(USBDeviceFactory, ProductFamilyRule)
{
    EXPECT_TRUE(DETAIL::productAccepted(0x0A40, 0x0A40));
    EXPECT_TRUE(DETAIL::productAccepted(0x0A40, 0x0A41));
    EXPECT_FALSE(DETAIL::productAccepted(0x0A40, 0x0A42));
    EXPECT_FALSE(DETAIL::productAccepted(0x0A41, 0x0A40));
    EXPECT_FALSE(DETAIL::productAccepted(0x0B70, 0x0B72));
}

// A change record as the notifier delivers it: the class at offset 12, the name from offset 28.
std::vector<std::uint8_t> changeRecord(const os::usb::Guid& guid, const std::u16string& name)
{
    std::vector<std::uint8_t> r(28 + 2 * (name.size() + 1), 0);
    const std::uint32_t size = static_cast<std::uint32_t>(r.size());
    std::memcpy(&r[0], &size, 4);
    r[4] = 5;
    std::memcpy(&r[12], &guid, 16);
    std::memcpy(&r[28], name.data(), 2 * name.size());
    return r;
}

TEST(USBDeviceFactory, LiveChangesUseLowerCaseKeysAndReportRemovalsOfReportedPathsOnly)
{
    SimulatedDevice sim;
    USBDeviceFactory owner;
    Seen seen;
    watch(owner, seen);
    USBDeviceFactory::OSImpl impl(owner);
    ASSERT_TRUE(impl.scan(targetDfuInterface, false));
    ASSERT_EQ(seen.arrived.size(), 1u);
    const std::string path = seen.arrived[0];
    const os::usb::Guid dfu = testing::classOf(targetDfuInterface);

    std::u16string upper(path.begin(), path.end());
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    auto record = changeRecord(dfu, upper);
    const auto* change = reinterpret_cast<const os::msg::DeviceBroadcastInterface*>(record.data());
    impl.onDeviceInterfaceChange(false, change);
    ASSERT_EQ(seen.arrived.size(), 2u);
    EXPECT_EQ(seen.arrived[1], path);

    // Another class is not followed.
    auto other = changeRecord(testing::classOf(targetHidInterface), upper);
    impl.onDeviceInterfaceChange(true,
                                 reinterpret_cast<const os::msg::DeviceBroadcastInterface*>(other.data()));
    EXPECT_TRUE(seen.removed.empty());

    impl.onDeviceInterfaceChange(true, change);
    ASSERT_EQ(seen.removed, std::vector<std::string>{path});
    impl.onDeviceInterfaceChange(true, change);  // forgotten: no second call
    EXPECT_EQ(seen.removed.size(), 1u);

    // A path that was met but rejected (it cannot be read) is forgotten without a removal call.
    const std::u16string stranger = u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_0059&mi_00#sim-9#{x}";
    impl.onDeviceArrived(stranger);
    EXPECT_EQ(seen.arrived.size(), 2u);
    impl.onDeviceRemoved(stranger);
    EXPECT_EQ(seen.removed.size(), 1u);

    // Stop forgets what was reported.
    ASSERT_TRUE(impl.scan(targetDfuInterface, false));
    impl.stop();
    impl.onDeviceInterfaceChange(true, change);
    EXPECT_EQ(seen.removed.size(), 1u);
}

// Runs the UI thread's messages (where device changes are delivered) until `done` or 2 s of
// virtual time.
template <typename Done> bool pumpUntil(SimulatedDevice& sim, Done done)
{
    for (int i = 0; i < 200; ++i) {
        os::msg::Message m;
        while (os::msg::peekMessage(m, true))
            os::msg::dispatchMessage(m);
        if (done())
            return true;
        sim.sleepMs(10);
    }
    return false;
}

TEST(USBDeviceFactory, ListeningFollowsUnplugAndPlugUntilStopOrDestruction)
{
    SimulatedDevice sim;
    VT::GP::setDeviceChangeSource(&usbDeviceChangeSource());
    ASSERT_TRUE(VT::GP::startDeviceNotifications());
    {
        USBDeviceFactory factory;
        Seen seen;
        watch(factory, seen);
        ASSERT_TRUE(factory.scan(targetDfuInterface, true));
        ASSERT_EQ(seen.arrived.size(), 1u);
        const std::string path = seen.arrived[0];

        sim.bus.unplug();
        ASSERT_TRUE(pumpUntil(sim, [&] { return !seen.removed.empty(); }));
        EXPECT_EQ(seen.removed, std::vector<std::string>{path});
        sim.bus.plug();
        ASSERT_TRUE(pumpUntil(sim, [&] { return seen.arrived.size() == 2; }));
        EXPECT_EQ(seen.arrived[1], path);

        factory.stop();
        sim.bus.unplug();
        pumpUntil(sim, [] { return false; });
        EXPECT_EQ(seen.removed.size(), 1u);
        sim.bus.plug();
        pumpUntil(sim, [] { return false; });
        EXPECT_EQ(seen.arrived.size(), 2u);

        // Listening again, then destroyed while still registered.
        ASSERT_TRUE(factory.scan(targetDfuInterface, true));
        EXPECT_EQ(seen.arrived.size(), 3u);
    }
    // The destroyed factory must have left the listener list: a change now reaches nobody.
    sim.bus.unplug();
    pumpUntil(sim, [] { return false; });
    VT::GP::stopDeviceNotifications();
    VT::GP::setDeviceChangeSource(nullptr);
}

}  // namespace
}  // namespace VT::VHL2
