// The DFU device outside the download: its DFU information, the class requests and their replies,
// revision reads, paged vendor writes, the final request, and finding the device again in DFU mode.
#include "vt/usb/DFUDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "os/core/Clock.h"
#include "os/usb/Driver.h"
#include "support/ScriptedHost.h"

namespace VT::VHL2 {
namespace {

using os::usb::UsbStatus;
using testing::ScriptedDevice;
using testing::ScriptedHost;
using testing::ScriptedReply;
using testing::targetDevice;

class DfuDeviceTest : public ::testing::Test {
protected:
    std::int64_t elapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
    }

    static std::u16string dfuPathOn(const std::string& port)
    {
        for (const auto& p : os::usb::listDeviceInterfaces(os::usb::interfaceClass::dfuDriver))
            if (p.find(std::u16string(port.begin(), port.end())) != std::u16string::npos)
                return p;
        return {};
    }

    // Opens the DFU interface of the device on `port`.
    bool openOn(const std::string& port)
    {
        const std::u16string path = dfuPathOn(port);
        return !path.empty() && device.open({path});
    }

    os::VirtualClock clock;
    os::ScopedClock scoped{clock};
    os::Clock::TimePoint start = clock.now();
    ScriptedHost host;
    DFUDevice device;
};

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return v;
}

TEST_F(DfuDeviceTest, OpenTakesTheDfuInformationOfTheInterface)
{
    host.setDevices({targetDevice(true, "S-1", 0x0059, 0x0D, 300, 2048)});
    ASSERT_TRUE(openOn("sim-7"));
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.mode(), 2);
    EXPECT_EQ(device.bmAttributes(), 0x0D);
    EXPECT_EQ(device.wDetachTimeOut(), 300);
    EXPECT_EQ(device.wTransferSize(), 2048);
    EXPECT_EQ(device.info().productId, 0x0B72);
    EXPECT_EQ(device.info().serialNumber, "S-1");
}

TEST_F(DfuDeviceTest, AnOpenWithoutDfuInformationLeavesTheDeviceClosedWithClearedFields)
{
    ScriptedDevice dfu = targetDevice(true, "S-1", 0x0059, 0x05, 300, 2048);
    ScriptedDevice bulk = targetDevice(false, "S-2");
    bulk.port = "sim-8";
    bulk.configDescriptor = testing::bulkOnlyConfig();
    host.setDevices({dfu, bulk});

    ASSERT_TRUE(openOn("sim-7"));
    ASSERT_EQ(device.wTransferSize(), 2048);
    device.close();

    // The bulk interface opens, but its driver has no DFU information to give.
    const auto bulkPaths = os::usb::listDeviceInterfaces(os::usb::interfaceClass::bulkDataDriver);
    ASSERT_EQ(bulkPaths.size(), 1u);
    EXPECT_FALSE(device.open({bulkPaths[0]}));
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.mode(), 0);
    EXPECT_EQ(device.bmAttributes(), 0);
    EXPECT_EQ(device.wDetachTimeOut(), 0);
    EXPECT_EQ(device.wTransferSize(), 0);

    // The same through the plain open, which keeps the device open: nothing stale survives either.
    ASSERT_TRUE(openOn("sim-7"));
    device.close();
    ASSERT_TRUE(device.USBDevice::open({bulkPaths[0]}));
    EXPECT_EQ(device.mode(), 0);
    EXPECT_EQ(device.wTransferSize(), 0);
}

struct ClassRequestCase {
    const char* name;
    std::function<bool(DFUDevice&)> call;
    std::uint8_t bmRequestType;
    std::uint8_t bRequest;
    std::uint16_t wValue;
    std::uint16_t wLength;
};

TEST_F(DfuDeviceTest, ClassRequestsGoToTheDfuInterface)
{
    // Detaches by itself (0x08): the driver adds no reset after DETACH.
    host.setDevices({targetDevice(true, "S-1", 0x0059, 0x0D, 300, 1024)});
    host.setHandler([](const std::string&, const os::usb::ControlSetup& s, const std::vector<std::uint8_t>&) {
        if (s.bRequest == 3)
            return testing::dfuStatusReply(0, 0, 2);
        if (s.bRequest == 5)
            return ScriptedReply{UsbStatus::success, {2}};
        return ScriptedReply{};
    });
    ASSERT_TRUE(openOn("sim-7"));

    std::uint8_t state = 0;
    DFUStatus status;
    const ClassRequestCase cases[] = {
        {"detach", [](DFUDevice& d) { return d.detach(); }, 0x21, 0, 300, 0},
        {"abort", [](DFUDevice& d) { return d.abort(); }, 0x21, 6, 0, 0},
        {"getstate", [&](DFUDevice& d) { return d.getState(state); }, 0xA1, 5, 0, 1},
        {"getstatus", [&](DFUDevice& d) { return d.getStatus(status); }, 0xA1, 3, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearRecord();
        EXPECT_TRUE(c.call(device));
        const auto sent = host.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].setup.bmRequestType, c.bmRequestType);
        EXPECT_EQ(sent[0].setup.bRequest, c.bRequest);
        EXPECT_EQ(sent[0].setup.wValue, c.wValue);
        EXPECT_EQ(sent[0].setup.wIndex, 0);
        EXPECT_EQ(sent[0].setup.wLength, c.wLength);
    }
    EXPECT_EQ(state, 2);
    EXPECT_EQ(status.bState, 2);
}

struct ReplyCase {
    const char* name;
    bool status;  // GETSTATUS, else GETSTATE
    ScriptedReply reply;
    bool ok;
};

TEST_F(DfuDeviceTest, StatusAndStateRepliesShorterThanTheirRecordFail)
{
    const ReplyCase cases[] = {
        {"whole status", true, {UsbStatus::success, {14, 0x10, 0x27, 0, 5, 7}}, true},
        {"status of 5 bytes", true, {UsbStatus::success, {0, 0, 0, 0, 5}}, false},
        {"empty status", true, {UsbStatus::success, {}}, false},
        {"stalled status", true, {UsbStatus::stall, {}}, false},
        {"whole state", false, {UsbStatus::success, {6}}, true},
        {"empty state", false, {UsbStatus::success, {}}, false},
        {"stalled state", false, {UsbStatus::stall, {}}, false},
    };
    host.setDevices({targetDevice(true, "S-1")});
    ASSERT_TRUE(openOn("sim-7"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setHandler([&](const std::string&, const os::usb::ControlSetup&,
                            const std::vector<std::uint8_t>&) { return c.reply; });
        if (c.status) {
            DFUStatus status;
            status.bStatus = 0x55;
            status.bwPollTimeout = 0x123;
            status.bState = 0x66;
            ASSERT_EQ(device.getStatus(status), c.ok);
            if (c.ok) {
                EXPECT_EQ(status.bStatus, 14);
                EXPECT_EQ(status.bwPollTimeout, 10000u);
                EXPECT_EQ(status.bState, 5);
                EXPECT_EQ(status.iString, 7);
            } else {
                // Nothing of a partial or failed reply is taken.
                EXPECT_EQ(status.bStatus, 0x55);
                EXPECT_EQ(status.bwPollTimeout, 0x123u);
                EXPECT_EQ(status.bState, 0x66);
            }
        } else {
            std::uint8_t state = 0x77;
            ASSERT_EQ(device.getState(state), c.ok);
            EXPECT_EQ(state, c.ok ? 6 : 0x77);
        }
    }
}

struct RevisionCase {
    const char* name;
    std::uint8_t index;
    ScriptedReply reply;
    std::optional<std::uint32_t> revision;  // none: the read fails
};

TEST_F(DfuDeviceTest, ReadRevisionNeedsTwoBytes)
{
    const RevisionCase cases[] = {
        {"index 0", 0, {UsbStatus::success, {6, 0}}, 6},
        {"index 1, both bytes", 1, {UsbStatus::success, {0x34, 0x12}}, 0x1234},
        {"one byte", 0, {UsbStatus::success, {7}}, std::nullopt},
        {"stall", 1, {UsbStatus::stall, {}}, std::nullopt},
    };
    host.setDevices({targetDevice(false, "S-1")});
    ASSERT_TRUE(openOn("sim-7"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearRecord();
        host.setHandler([&](const std::string&, const os::usb::ControlSetup&,
                            const std::vector<std::uint8_t>&) { return c.reply; });
        std::uint32_t revision = 0xBEEF;
        EXPECT_EQ(device.readRevision(c.index, revision), c.revision.has_value());
        EXPECT_EQ(revision, c.revision.value_or(0xBEEF));
        const auto sent = host.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].setup.bmRequestType, 0xC0);
        EXPECT_EQ(sent[0].setup.bRequest, 0xB3);
        EXPECT_EQ(sent[0].setup.wValue, 0);
        EXPECT_EQ(sent[0].setup.wIndex, 0x1C + c.index);
        EXPECT_EQ(sent[0].setup.wLength, 2);
    }
}

TEST_F(DfuDeviceTest, VendorDataGoesOutInPagesWithTheRestLast)
{
    struct Case {
        std::uint32_t size;
        std::uint8_t index;
        std::vector<std::uint16_t> lengths;  // of the transfers, whose wValue counts 0, 1, ...
    };
    std::vector<std::uint16_t> image(64, 256);
    image.push_back(0);
    const Case cases[] = {
        {16384, 0, image},
        {16384, 1, image},
        {300, 0, {256, 44}},
        {200, 1, {200}},
    };
    host.setDevices({targetDevice(true, "S-1")});
    host.setHandler([](const std::string&, const os::usb::ControlSetup&, const std::vector<std::uint8_t>&) {
        return ScriptedReply{};
    });
    ASSERT_TRUE(openOn("sim-7"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        host.clearRecord();
        const auto data = pattern(c.size);
        EXPECT_TRUE(device.writeVendorData(data.data(), c.size, c.index));
        const auto sent = host.requests();
        ASSERT_EQ(sent.size(), c.lengths.size());
        std::vector<std::uint8_t> received;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].setup.bmRequestType, 0x41);
            EXPECT_EQ(sent[i].setup.bRequest, 0x1C + c.index);
            EXPECT_EQ(sent[i].setup.wValue, i);
            EXPECT_EQ(sent[i].setup.wIndex, 0);
            EXPECT_EQ(sent[i].setup.wLength, c.lengths[i]);
            received.insert(received.end(), sent[i].data.begin(), sent[i].data.end());
        }
        EXPECT_EQ(received, data);
    }
}

TEST_F(DfuDeviceTest, PagedWriteStopsAtTheFirstFailedPage)
{
    host.setDevices({targetDevice(true, "S-1")});
    host.setHandler([](const std::string&, const os::usb::ControlSetup& s, const std::vector<std::uint8_t>&) {
        return ScriptedReply{s.wValue == 3 ? UsbStatus::stall : UsbStatus::success, {}};
    });
    ASSERT_TRUE(openOn("sim-7"));
    const auto data = pattern(16384);
    EXPECT_FALSE(device.writeVendorData(data.data(), 16384, 0));
    EXPECT_EQ(host.requests().size(), 4u);
}

TEST_F(DfuDeviceTest, PagedWriteRefusesPagesBeyondTheLastWValue)
{
    host.setDevices({targetDevice(true, "S-1")});
    host.setHandler([](const std::string&, const os::usb::ControlSetup&, const std::vector<std::uint8_t>&) {
        return ScriptedReply{};
    });
    ASSERT_TRUE(openOn("sim-7"));
    // 65536 full pages: the last would need wValue 65536. Exact-size data, so that reading past it
    // shows under AddressSanitizer.
    const std::vector<std::uint8_t> tooLong(65536u * 256u, 0x5A);
    EXPECT_FALSE(device.writeVendorData(tooLong.data(), static_cast<std::uint32_t>(tooLong.size()), 0));
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(DfuDeviceTest, PagedWriteRefusesWithoutDataOrOutsideDfuMode)
{
    host.setDevices({targetDevice(true, "S-1"), [] {
                         auto d = targetDevice(false, "S-2");
                         d.port = "sim-8";
                         return d;
                     }()});
    host.setHandler([](const std::string&, const os::usb::ControlSetup&, const std::vector<std::uint8_t>&) {
        return ScriptedReply{};
    });
    const auto data = pattern(512);
    ASSERT_TRUE(openOn("sim-7"));
    EXPECT_FALSE(device.writeVendorData(nullptr, 512, 0));
    EXPECT_FALSE(device.writeVendorData(data.data(), 0, 0));
    device.close();
    ASSERT_TRUE(openOn("sim-8"));
    ASSERT_EQ(device.mode(), 1);
    EXPECT_FALSE(device.writeVendorData(data.data(), 512, 0));
    EXPECT_TRUE(host.requests().empty());
}

TEST_F(DfuDeviceTest, LeaveDfuModeSendsTheFinalRequestUnlessTheApplicationRuns)
{
    struct Case {
        const char* name;
        bool updateMode;
        bool closeFirst;
        UsbStatus resetOutcome;
        bool ok;
        std::size_t resets;
    };
    const Case cases[] = {
        {"application mode", false, false, UsbStatus::success, true, 0},
        {"DFU mode", true, false, UsbStatus::success, true, 1},
        {"DFU mode, the device re-enumerates", true, false, UsbStatus::noDevice, true, 1},
        {"DFU mode, the reset fails", true, false, UsbStatus::ioError, false, 1},
        // A closed device sends to no handle, whatever its mode was.
        {"closed after application mode", false, true, UsbStatus::success, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setDevices({targetDevice(c.updateMode, "S-1")});
        host.setResetHandler([&](const std::string&) { return c.resetOutcome; });
        ASSERT_TRUE(openOn("sim-7"));
        if (c.closeFirst)
            device.close();
        host.clearRecord();
        EXPECT_EQ(device.leaveDfuMode(), c.ok);
        std::size_t resets = 0;
        for (const auto& r : host.requests())
            resets += r.reset ? 1 : 0;
        EXPECT_EQ(host.requests().size(), resets);
        EXPECT_EQ(resets, c.resets);
        device.close();
    }
}

// --- finding the device again in DFU mode ------------------------------------------------------

ScriptedDevice dfuModeOn(const std::string& port, const std::string& serial)
{
    ScriptedDevice d = targetDevice(true, serial);
    d.port = port;
    return d;
}

TEST_F(DfuDeviceTest, ReopenInDfuModeFindsTheDeviceBySerialNumberOrItsPortAfterThePause)
{
    struct Case {
        const char* name;
        std::string serial;  // of the device in application mode
        std::vector<ScriptedDevice> after;
        std::optional<std::string> opensOn;
    };
    const Case cases[] = {
        {"same serial", "S-1", {dfuModeOn("sim-8", "S-1")}, "sim-8"},
        {"another serial only", "S-1", {dfuModeOn("sim-8", "S-9")}, std::nullopt},
        {"the matching one of two", "S-1", {dfuModeOn("sim-8", "S-9"), dfuModeOn("sim-9", "S-1")}, "sim-9"},
        // Without a serial number only the port the device was on tells it from the others.
        {"no serial: back on its port beside others",
         "",
         {dfuModeOn("sim-6", ""), dfuModeOn("sim-7", ""), dfuModeOn("sim-8", "S-9")},
         "sim-7"},
        {"no serial: others in update mode only",
         "",
         {dfuModeOn("sim-8", ""), dfuModeOn("sim-9", "S-1")},
         std::nullopt},
        {"nothing in DFU mode", "S-1", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setDevices({targetDevice(false, c.serial)});
        ASSERT_TRUE(openOn("sim-7"));
        ASSERT_EQ(device.mode(), 1);
        host.setDevices(c.after);

        const auto before = clock.now();
        EXPECT_EQ(device.reopenInDfuMode(), c.opensOn.has_value());
        EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(5000));
        EXPECT_EQ(device.isOpen(), c.opensOn.has_value());
        if (c.opensOn) {
            EXPECT_EQ(device.mode(), 2);
            EXPECT_EQ(device.info().productId, 0x0B72);
            EXPECT_NE(device.path().find(std::u16string(c.opensOn->begin(), c.opensOn->end())),
                      std::u16string::npos);
        }
        device.close();
    }
}

TEST_F(DfuDeviceTest, AClosedDeviceWithoutSerialNumberIsLookedForOnThePortItWasDetachedFrom)
{
    host.setDevices({targetDevice(false, "")});
    ASSERT_TRUE(openOn("sim-7"));
    device.detach();
    ASSERT_FALSE(device.reopenInDfuMode());  // not back yet
    host.setDevices({dfuModeOn("sim-5", ""), dfuModeOn("sim-7", "")});
    ASSERT_TRUE(device.reopenInDfuMode());
    EXPECT_NE(device.path().find(u"#sim-7#"), std::u16string::npos);
}

TEST_F(DfuDeviceTest, ReopenInDfuModeOfAClosedDeviceSkipsThePause)
{
    host.setDevices({targetDevice(false, "S-1")});
    ASSERT_TRUE(openOn("sim-7"));
    device.close();
    host.setDevices({dfuModeOn("sim-8", "S-1")});
    const auto before = clock.now();
    EXPECT_TRUE(device.reopenInDfuMode());
    EXPECT_EQ(clock.now(), before);
    EXPECT_EQ(device.mode(), 2);
}

TEST_F(DfuDeviceTest, ReopenInDfuModeOfADeviceAlreadyThereSendsNothing)
{
    host.setDevices({targetDevice(true, "S-1")});
    ASSERT_TRUE(openOn("sim-7"));
    host.clearRecord();
    EXPECT_TRUE(device.reopenInDfuMode());
    EXPECT_TRUE(host.listings().empty());
    EXPECT_TRUE(device.isOpen());
}

TEST_F(DfuDeviceTest, ReopenInDfuModeOfAnUnknownModelKeepsTheDeviceOpen)
{
    ScriptedDevice other = targetDevice(false, "S-1");
    other.deviceDescriptor = testing::deviceDescriptor(0x5E1D, 0x1230, 0x0100);
    host.setDevices({other});
    ASSERT_TRUE(openOn("sim-7"));
    const auto before = clock.now();
    EXPECT_FALSE(device.reopenInDfuMode());
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(clock.now(), before);
}

}  // namespace
}  // namespace VT::VHL2
