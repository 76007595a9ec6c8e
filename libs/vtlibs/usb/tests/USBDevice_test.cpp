#include "vt/usb/USBDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <thread>

#include "os/core/Error.h"
#include "os/core/Event.h"
#include "support/SimulatedDevice.h"
#include "vt/gp/Log.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/DriverRequests.h"

namespace VT::VHL2 {
namespace {

using testing::SimulatedDevice;
using Kind = os::usb::WireRecord::Kind;

class CountingDevice : public USBDevice {
public:
    int opened = 0;

protected:
    bool onOpened() override
    {
        ++opened;
        return true;
    }
};

std::u16string dfuPath() { return testing::firstPath(targetDfuInterface); }

std::vector<os::usb::WireRecord> recordsOf(const os::usb::SimulatedBus& bus, Kind kind)
{
    auto all = bus.record();
    std::vector<os::usb::WireRecord> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [kind](const auto& r) { return r.kind == kind; });
    return out;
}

// A revision read: vendor, device-to-host, 0xB3, wIndex 0x1C + index.
USBControlRequest revisionRead(void* data, std::uint16_t index = 0)
{
    USBControlRequest r;
    r.bmRequestType = 0xC0;
    r.bRequest = 0xB3;
    r.wIndex = static_cast<std::uint16_t>(0x1C + index);
    r.wLength = 2;
    r.data = data;
    return r;
}

TEST(USBDevice, OpenReadsTheDescriptionAndCloseForgetsThePath)
{
    SimulatedDevice sim;
    CountingDevice device;
    const std::u16string path = dfuPath();
    ASSERT_FALSE(path.empty());

    ASSERT_TRUE(device.open({path}));
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.path(), path);
    EXPECT_EQ(device.opened, 1);
    EXPECT_EQ(device.info().vendorId, 0x5E1D);
    EXPECT_EQ(device.info().productId, 0x0B70);
    EXPECT_EQ(device.info().bcdDevice, 0x0059);
    EXPECT_EQ(device.info().manufacturer, "VT");
    EXPECT_EQ(device.info().product, "Halden Pivra Q7 G3");
    EXPECT_EQ(device.info().serialNumber, "PQ7G3-000417");

    device.close();
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(device.path().empty());
    // A request on the closed device goes to no handle.
    std::array<std::uint8_t, 2> reply{};
    auto request = revisionRead(reply.data());
    EXPECT_EQ(device.controlTransfer(request), os::error::invalidHandle);

    ASSERT_TRUE(device.open({path}));
    EXPECT_EQ(device.opened, 2);
}

TEST(USBDevice, OpenFailsOnlyWhenThePathCannotBeOpened)
{
    SimulatedDevice sim("vanish-on-open");
    CountingDevice device;
    const std::u16string path = dfuPath();
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(device.open({path}));
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(device.path().empty());
    EXPECT_EQ(device.opened, 0);
    EXPECT_FALSE(device.open({u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_0059&mi_00#nowhere#{x}"}));
}

TEST(USBDevice, ShortDeviceDescriptorFallsBackToThePathAndKeepsTheTexts)
{
    // The first open reads the descriptor whole; the second gets 17 bytes of it.
    SimulatedDevice sim("short-at=device-descriptor:1/17");
    CountingDevice device;
    std::u16string path = dfuPath();
    ASSERT_TRUE(device.open({path}));
    device.close();

    // An upper-case marker shows where the ids come from: the path parser reads only "&rev_".
    const auto at = path.find(u"&rev_");
    ASSERT_NE(at, std::u16string::npos);
    path.replace(at, 5, u"&REV_");
    ASSERT_TRUE(device.open({path}));
    EXPECT_EQ(device.opened, 2);
    EXPECT_EQ(device.info().vendorId, 0x5E1D);
    EXPECT_EQ(device.info().productId, 0x0B70);
    EXPECT_EQ(device.info().bcdDevice, 0);
    EXPECT_EQ(device.info().product, "Halden Pivra Q7 G3");
    EXPECT_EQ(device.info().serialNumber, "PQ7G3-000417");
}

TEST(USBDevice, StringDescriptorLengthsAndAShortReply)
{
    const std::string serial99(99, 'S');
    const struct {
        std::string scenario;
        std::string serial;
        std::string product;
    } cases[] = {
        {"serial=ABCD", "ABCD", "Halden Pivra Q7 G3"},           // bLength 10
        {"serial=" + serial99, serial99, "Halden Pivra Q7 G3"},  // bLength 200
        // Strings are read product, manufacturer, serial: the product reply is cut to 3 bytes.
        {"short-at=string:0/3", "PQ7G3-000417", ""},
        {"serial=", "", "Halden Pivra Q7 G3"},  // no serial-number string at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        SimulatedDevice sim(c.scenario);
        USBDevice device;
        ASSERT_TRUE(device.open({dfuPath()}));
        EXPECT_EQ(device.info().serialNumber, c.serial);
        EXPECT_EQ(device.info().product, c.product);
        EXPECT_EQ(device.info().manufacturer, "VT");
    }
}

TEST(USBDevice, ControlTransfersReachTheWireAsTheirSetupPackets)
{
    SimulatedDevice sim("mode=dfu");  // the paged vendor writes are taken in update mode
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    sim.bus.clearRecord();

    // Device-to-host, 2 bytes: the revision word.
    std::array<std::uint8_t, 2> reply{0xEE, 0xEE};
    auto read = revisionRead(reply.data(), 1);
    EXPECT_EQ(device.controlTransfer(read), 0u);
    EXPECT_EQ(read.transferred, 2u);
    EXPECT_EQ(reply[0] | (reply[1] << 8), sim.bus.revision(1));

    // No data pointer, and wLength 0: the header alone, also device-to-host; nothing transferred.
    USBControlRequest noData = revisionRead(nullptr);
    noData.transferred = 77;
    EXPECT_EQ(device.controlTransfer(noData), 0u);
    EXPECT_EQ(noData.transferred, 0u);
    USBControlRequest zeroLength = revisionRead(reply.data());
    zeroLength.wLength = 0;
    EXPECT_EQ(device.controlTransfer(zeroLength), 0u);
    EXPECT_EQ(zeroLength.transferred, 0u);

    // Host-to-device with data (one full page): the bytes follow the header.
    std::array<std::uint8_t, 256> page{};
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i * 7 + 1);
    USBControlRequest write;
    write.bmRequestType = 0x40;
    write.bRequest = 0x1C;
    write.wValue = 0;
    write.wIndex = 0;
    write.wLength = static_cast<std::uint16_t>(page.size());
    write.data = page.data();
    write.transferred = 9;
    EXPECT_EQ(device.controlTransfer(write), 0u);
    EXPECT_EQ(write.transferred, 0u);

    const auto wire = sim.bus.wire();
    ASSERT_EQ(wire.size(), 4u);
    const struct {
        std::uint8_t bmRequestType, bRequest;
        std::uint16_t wIndex, wLength;
    } expected[] = {
        {0xC0, 0xB3, 0x1D, 2}, {0xC0, 0xB3, 0x1C, 0}, {0xC0, 0xB3, 0x1C, 0}, {0x40, 0x1C, 0, 256}};
    for (std::size_t i = 0; i < wire.size(); ++i) {
        SCOPED_TRACE(wire[i].summary());
        EXPECT_EQ(wire[i].setup.bmRequestType, expected[i].bmRequestType);
        EXPECT_EQ(wire[i].setup.bRequest, expected[i].bRequest);
        EXPECT_EQ(wire[i].setup.wIndex, expected[i].wIndex);
        EXPECT_EQ(wire[i].setup.wLength, expected[i].wLength);
    }
    EXPECT_EQ(wire[3].data, std::vector<std::uint8_t>(page.begin(), page.end()));
}

TEST(USBDevice, GeneralFailureIsSuccessOnlyForFunction810)
{
    SimulatedDevice sim("stall-at=revision:0");
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    EXPECT_EQ(device.deviceIoControl(IOCTL_USBDEV_FUNCTION_810, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              0u);

    std::array<std::uint8_t, 2> reply{};
    auto stalled = revisionRead(reply.data());
    EXPECT_EQ(device.controlTransfer(stalled), os::error::genFailure);
    // An unknown code comes back with the driver's own error.
    EXPECT_EQ(device.deviceIoControl(0x80892008, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              os::error::invalidFunction);
}

TEST(USBDevice, TimedOutRequestIsCancelledAndItsLateCompletionTouchesNothing)
{
    // The first revision read answers only after 2000 ms, whatever the cancel; the second after
    // 400 ms, so it is still in flight when the first one's late completion comes.
    SimulatedDevice sim("pending-at=revision:0/2000,pending-at=revision:1/400");
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    const std::int64_t sent = sim.elapsedMs();

    std::array<std::uint8_t, 2> canary{0xCC, 0xCC};
    auto first = revisionRead(canary.data());
    first.transferred = 5;
    EXPECT_EQ(device.controlTransfer(first), os::error::waitTimeout);
    EXPECT_EQ(sim.elapsedMs() - sent, 500);
    EXPECT_EQ(recordsOf(sim.bus, Kind::cancel).size(), 1u);

    sim.sleepMs(1200);  // the next request goes out at 1700 ms and is pending at 2000 ms
    std::array<std::uint8_t, 2> second{};
    auto next = revisionRead(second.data(), 1);
    EXPECT_EQ(device.controlTransfer(next), 0u);
    EXPECT_GE(sim.elapsedMs() - sent, 2100);
    EXPECT_EQ(next.transferred, 2u);
    EXPECT_EQ(second[0] | (second[1] << 8), sim.bus.revision(1));

    sim.sleepMs(1000);
    EXPECT_EQ(recordsOf(sim.bus, Kind::lateCompletion).size(), 1u);
    EXPECT_EQ(canary[0], 0xCC);
    EXPECT_EQ(canary[1], 0xCC);
    EXPECT_EQ(first.transferred, 0u);
}

TEST(USBDevice, ACancelThatNeverCompletesEndsTheRequestInBoundedTimeAndTheDeviceRestsUntilClosed)
{
    // The driver loses the first revision read: no answer, and its cancel never completes.
    SimulatedDevice sim("stuck-at=revision:0");
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    const std::int64_t sent = sim.elapsedMs();
    std::array<std::uint8_t, 2> canary{0xCC, 0xCC};
    auto lost = revisionRead(canary.data());
    EXPECT_EQ(device.controlTransfer(lost), os::error::waitTimeout);
    // The request's wait, then the bounded wait for the cancel.
    EXPECT_EQ(sim.elapsedMs() - sent, 1000);

    // Unusable now: nothing more goes out on the thread's record, and nothing waits.
    sim.bus.clearRecord();
    std::array<std::uint8_t, 2> reply{};
    auto next = revisionRead(reply.data(), 1);
    EXPECT_EQ(device.controlTransfer(next), os::error::notReady);
    EXPECT_EQ(sim.elapsedMs() - sent, 1000);
    EXPECT_TRUE(sim.bus.wire().empty());

    // The lost request ends at last when the device goes; it writes nothing of the caller's.
    sim.bus.unplug();
    sim.sleepMs(100);
    EXPECT_EQ(canary[0], 0xCC);
    EXPECT_EQ(canary[1], 0xCC);
    EXPECT_EQ(lost.transferred, 0u);

    // Closed and opened again, the device is used as before.
    device.close();
    sim.bus.plug();
    ASSERT_TRUE(device.open({dfuPath()}));
    EXPECT_EQ(device.controlTransfer(next), 0u);
    EXPECT_EQ(reply[0] | (reply[1] << 8), sim.bus.revision(1));
}

TEST(USBDevice, AbortEventCancelsWith1223AndAnExplicitTimeOutIsHonoured)
{
    SimulatedDevice sim("pending-at=revision:*/2000");
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    const auto header = USBControlHeader::fromSetup(0xC0, 0xB3, 0, 0x1C, 2).pack();
    std::array<std::uint8_t, 2> canary{0xCC, 0xCC};
    std::uint32_t bytes = 99;

    os::Event abort(os::Event::Reset::manual, true);
    std::int64_t sent = sim.elapsedMs();
    EXPECT_EQ(device.deviceIoControl(IOCTL_USBDEV_CONTROL_TRANSFER, header.data(), 16, canary.data(), 2,
                                     &bytes, 0, &abort),
              os::error::cancelled);
    EXPECT_EQ(sim.elapsedMs() - sent, 0);

    abort.reset();
    sent = sim.elapsedMs();
    EXPECT_EQ(device.deviceIoControl(IOCTL_USBDEV_CONTROL_TRANSFER, header.data(), 16, canary.data(), 2,
                                     &bytes, 120, &abort),
              os::error::waitTimeout);
    EXPECT_EQ(sim.elapsedMs() - sent, 120);

    sim.sleepMs(3000);
    EXPECT_EQ(recordsOf(sim.bus, Kind::cancel).size(), 2u);
    EXPECT_EQ(canary[0], 0xCC);
    EXPECT_EQ(canary[1], 0xCC);
}

TEST(USBDevice, DescriptorReadsAreBoundedByTheRequestWait)
{
    // A device descriptor that would come after 5 s: the open takes the ids from the path after
    // 500 ms; the strings are not asked for.
    {
        SimulatedDevice sim("pending-at=device-descriptor:0/5000");
        USBDevice device;
        const std::int64_t sent = sim.elapsedMs();
        ASSERT_TRUE(device.open({dfuPath()}));
        EXPECT_EQ(sim.elapsedMs() - sent, 500);
        EXPECT_EQ(device.info().productId, 0x0B70);
        EXPECT_EQ(device.info().bcdDevice, 0x0059);
        EXPECT_TRUE(device.info().serialNumber.empty());
    }
    // A product string that would come after 5 s is given up after 500 ms; the others are read.
    {
        SimulatedDevice sim("pending-at=string:0/5000");
        USBDevice device;
        const std::int64_t sent = sim.elapsedMs();
        ASSERT_TRUE(device.open({dfuPath()}));
        EXPECT_EQ(sim.elapsedMs() - sent, 500);
        EXPECT_EQ(device.info().product, "");
        EXPECT_EQ(device.info().manufacturer, "VT");
        EXPECT_EQ(device.info().serialNumber, "PQ7G3-000417");
    }
}

TEST(USBDevice, EachThreadWaitsOnItsOwnRequestRecord)
{
    // Thread A's read is answered after 300 ms; thread B's, sent while A waits, at once. Had they
    // shared a record, B's completion would end A's wait early with an incomplete request.
    SimulatedDevice sim("pending-at=revision:0/300");
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    const std::int64_t sent = sim.elapsedMs();

    std::array<std::uint8_t, 2> replyA{}, replyB{};
    std::uint32_t resultA = 1, resultB = 1;
    std::int64_t doneA = 0, doneB = 0;
    std::thread a = os::startThread([&] {
        auto r = revisionRead(replyA.data(), 0);
        resultA = device.controlTransfer(r);
        doneA = sim.elapsedMs() - sent;
    });
    sim.sleepMs(10);
    std::thread b = os::startThread([&] {
        auto r = revisionRead(replyB.data(), 1);
        resultB = device.controlTransfer(r);
        doneB = sim.elapsedMs() - sent;
    });
    // Joined on the clock: A's reply comes only once time moves on.
    os::joinThread(b);
    os::joinThread(a);
    EXPECT_EQ(resultA, 0u);
    EXPECT_EQ(resultB, 0u);
    EXPECT_EQ(doneB, 10);
    EXPECT_EQ(doneA, 300);
    EXPECT_EQ(replyA[0] | (replyA[1] << 8), sim.bus.revision(0));
    EXPECT_EQ(replyB[0] | (replyB[1] << 8), sim.bus.revision(1));
}

TEST(USBDevice, TimeOutMessagesAreWrittenOnlyWithDetailLoggingAndTheComponentOn)
{
    SimulatedDevice sim("pending-at=revision:*/2000");
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    std::ostringstream detailStream, errorStream;
    VT::GP::setLogStream(1, &detailStream);
    VT::GP::setLogStream(2, &errorStream);
    std::array<std::uint8_t, 2> reply{};

    auto request = revisionRead(reply.data());
    EXPECT_EQ(device.controlTransfer(request), os::error::waitTimeout);  // level 2: silent
    const std::uint32_t saved = VT::GP::logLevel;
    VT::GP::logLevel = 1;
    EXPECT_EQ(device.controlTransfer(request), os::error::waitTimeout);  // component off: silent
    enableTraceComponent("USBDevice");
    EXPECT_EQ(device.controlTransfer(request), os::error::waitTimeout);
    VT::GP::logLevel = saved;
    VT::GP::setLogStream(1, nullptr);
    VT::GP::setLogStream(2, nullptr);

    EXPECT_EQ(errorStream.str(), "");
    EXPECT_EQ(detailStream.str(), "USBDevice: deviceIoControl timed out after 500 ms)\n");
    EXPECT_TRUE(isTraceComponentEnabled("USBDevice"));
    EXPECT_FALSE(isTraceComponentEnabled("DFUDevice"));
}

TEST(USBDevice, DriverInformationWordIsReadOnceAndKept)
{
    SimulatedDevice sim;
    USBDevice device;
    std::uint32_t word = 0;
    EXPECT_FALSE(device.readDriverInfo(word));  // closed: no handle
    ASSERT_TRUE(device.open({dfuPath()}));
    ASSERT_TRUE(device.readDriverInfo(word));
    EXPECT_EQ(word, 0x01000000u);  // the stand-in reports version 1.0.0 in bytes 2 to 4
    device.close();
    word = 0;
    EXPECT_TRUE(device.readDriverInfo(word));  // cached
    EXPECT_EQ(word, 0x01000000u);
}

}  // namespace
}  // namespace VT::VHL2
