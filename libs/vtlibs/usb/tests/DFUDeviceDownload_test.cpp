// The DFU download: block numbering and sizes, status polling of busy blocks, the refusals, the
// manifestation wait of tolerant and non-tolerant devices, and the download on the simulated target.
#include "vt/usb/DFUDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "os/core/Event.h"

#include "os/core/Clock.h"
#include "os/usb/Driver.h"
#include "support/ScriptedHost.h"
#include "support/SimulatedDevice.h"
#include "vt/gp/Log.h"
#include "vt/usb/DeviceTable.h"

namespace VT::VHL2 {
namespace {

using os::usb::ControlSetup;
using os::usb::UsbStatus;
using testing::dfuStatusReply;
using testing::ScriptedDevice;
using testing::ScriptedHost;
using testing::ScriptedReply;
using testing::targetDevice;

constexpr std::uint8_t dnloadRequest = 1;
constexpr std::uint8_t getStatusRequest = 3;
constexpr std::uint8_t getStateRequest = 5;

std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<std::uint8_t>(i * 13 + i / 1024);
    return v;
}

// A device side of the download: every block is taken; the GETSTATUS polls after a block answer
// dfuDNBUSY `busyPolls` times (bwPollTimeout `pollMs`), then dfuDNLOAD-IDLE. After the zero-length
// block, GETSTATE and GETSTATUS answer from their lists in turn, the last answer repeating.
struct FakeDfu {
    int busyPolls = 0;
    std::uint32_t pollMs = 0;
    std::optional<std::uint16_t> stallBlock;
    bool stallEnd = false;
    std::vector<ScriptedReply> states{{UsbStatus::success, {2}}};
    std::vector<ScriptedReply> statuses{dfuStatusReply(0, 0, 2)};

    // Filled in as the download goes.
    bool ended = false;
    std::optional<os::Clock::TimePoint> endedAt;
    int busyLeft = 0;
    std::size_t stateIndex = 0;
    std::size_t statusIndex = 0;

    static ScriptedReply next(const std::vector<ScriptedReply>& list, std::size_t& index)
    {
        const ScriptedReply& r = list[std::min(index, list.size() - 1)];
        ++index;
        return r;
    }

    ScriptedReply operator()(const std::string&, const ControlSetup& s, const std::vector<std::uint8_t>&)
    {
        if (s.bRequest == dnloadRequest) {
            if (s.wLength == 0) {
                ended = true;
                endedAt = os::Clock::current().now();
                return {stallEnd ? UsbStatus::stall : UsbStatus::success, {}};
            }
            if (stallBlock && s.wValue == *stallBlock)
                return {UsbStatus::stall, {}};
            busyLeft = busyPolls;
            return {};
        }
        if (s.bRequest == getStatusRequest) {
            if (ended)
                return next(statuses, statusIndex);
            if (busyLeft > 0) {
                --busyLeft;
                return dfuStatusReply(0, pollMs, 4);
            }
            return dfuStatusReply(0, 0, 5);
        }
        if (s.bRequest == getStateRequest)
            return ended ? next(states, stateIndex) : ScriptedReply{UsbStatus::success, {5}};
        return {};
    }
};

class DfuDownloadTest : public ::testing::Test {
protected:
    void useDevice(ScriptedDevice d)
    {
        host.setDevices({d});
        host.setHandler([this](const std::string& port, const ControlSetup& s,
                               const std::vector<std::uint8_t>& out) { return fake(port, s, out); });
        const auto paths = os::usb::listDeviceInterfaces(os::usb::interfaceClass::dfuDriver);
        ASSERT_EQ(paths.size(), 1u);
        ASSERT_TRUE(device.open({paths[0]}));
        host.clearRecord();
    }

    std::vector<testing::ScriptedRequest> sent(std::uint8_t bRequest) const
    {
        std::vector<testing::ScriptedRequest> out;
        for (const auto& r : host.requests())
            if (!r.reset && r.setup.bRequest == bRequest && ((r.setup.bmRequestType >> 5) & 3) == 1)
                out.push_back(r);
        return out;
    }

    std::int64_t msAfterEnd(os::Clock::TimePoint t) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - *fake.endedAt).count();
    }

    os::VirtualClock clock;
    os::ScopedClock scoped{clock};
    ScriptedHost host;
    FakeDfu fake;
    DFUDevice device;
};

TEST_F(DfuDownloadTest, BlocksAreNumberedFromZeroAndTheZeroLengthBlockTakesTheNextFreeNumberOrTheShortOnes)
{
    struct Case {
        std::uint32_t size;
        std::uint16_t transferSize;
        std::uint16_t fullBlocks;
        std::uint16_t shortLength;  // 0: no short block
        std::uint16_t endNumber;
    };
    const Case cases[] = {
        {172288, 1024, 168, 256, 168}, {16384, 256, 64, 0, 64}, {1000, 256, 3, 232, 3},
        {8191, 8191, 1, 0, 1},         {100, 8191, 0, 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes in blocks of " << c.transferSize);
        fake = FakeDfu{};
        useDevice(targetDevice(true, "S-1", 0x0059, 0x05, 0, c.transferSize));
        const auto data = pattern(c.size);
        DFUStatus status;
        ASSERT_TRUE(device.download(data.data(), c.size, status));
        EXPECT_EQ(status.bStatus, 0);

        const auto blocks = sent(dnloadRequest);
        ASSERT_EQ(blocks.size(), c.fullBlocks + (c.shortLength ? 1u : 0u) + 1u);
        std::vector<std::uint8_t> received;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& setup = blocks[i].setup;
            EXPECT_EQ(setup.bmRequestType, 0x21);
            if (i < c.fullBlocks) {
                EXPECT_EQ(setup.wValue, i);
                EXPECT_EQ(setup.wLength, c.transferSize);
            } else if (i + 1 < blocks.size()) {
                EXPECT_EQ(setup.wValue, c.fullBlocks);
                EXPECT_EQ(setup.wLength, c.shortLength);
            } else {
                EXPECT_EQ(setup.wValue, c.endNumber);
                EXPECT_EQ(setup.wLength, 0);
            }
            received.insert(received.end(), blocks[i].data.begin(), blocks[i].data.end());
        }
        EXPECT_EQ(received, data);
        device.close();
    }
}

TEST_F(DfuDownloadTest, RefusedDownloadsSendNothing)
{
    struct Case {
        const char* name;
        bool withData;
        std::uint32_t size;
        bool updateMode;
        std::uint16_t transferSize;
        std::uint8_t bStatus;
        const char* log;
    };
    const Case cases[] = {
        {"no data", false, 4096, true, 1024, 1, ""},
        {"size 0", true, 0, true, 1024, 1, ""},
        {"application mode", true, 4096, false, 1024, 3, ""},
        {"no transfer size", true, 4096, true, 0, 14, "DFUDevice: Unsupported wTransferSize (0)\n"},
        {"transfer size 8192", true, 4096, true, 8192, 14, "DFUDevice: Unsupported wTransferSize (8192)\n"},
        {"transfer size 65535", true, 4096, true, 65535, 14,
         "DFUDevice: Unsupported wTransferSize (65535)\n"},
    };
    std::ostringstream log;
    VT::GP::setLogStream(VT::GP::logLevel, &log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.str("");
        useDevice(targetDevice(c.updateMode, "S-1", 0x0059, 0x05, 0, c.transferSize));
        const auto data = pattern(4096);
        DFUStatus status;
        status.bState = 9;
        EXPECT_FALSE(device.download(c.withData ? data.data() : nullptr, c.size, status));
        EXPECT_EQ(status.bStatus, c.bStatus);
        EXPECT_EQ(status.bState, 0);
        EXPECT_TRUE(host.requests().empty());
        EXPECT_EQ(log.str(), c.log);
        device.close();
    }
    VT::GP::setLogStream(VT::GP::logLevel, nullptr);
}

TEST_F(DfuDownloadTest, BusyBlocksArePolledAfterTheirPollTimeoutOfAtMostOneSecond)
{
    struct Case {
        std::uint32_t pollMs;
        std::int64_t gapMs;
    };
    const Case cases[] = {{5000, 1000}, {1000, 1000}, {300, 300}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollMs);
        fake = FakeDfu{};
        fake.busyPolls = 2;
        fake.pollMs = c.pollMs;
        useDevice(targetDevice(true, "S-1"));
        DFUDownloadBlock block;
        block.setData(pattern(64));
        DFUStatus status;
        ASSERT_TRUE(device.downloadBlock(block, status));
        EXPECT_EQ(status.bState, 5);
        const auto polls = sent(getStatusRequest);
        ASSERT_EQ(polls.size(), 3u);
        for (std::size_t i = 1; i < polls.size(); ++i)
            EXPECT_EQ(polls[i].time - polls[i - 1].time, std::chrono::milliseconds(c.gapMs));
        device.close();
    }
}

TEST_F(DfuDownloadTest, ABlockEndsAtTheFirstStatusThatIsNotBusy)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::uint8_t bStatus;
        std::uint8_t bState;
    };
    const Case cases[] = {
        {"error status", dfuStatusReply(3, 0, 10), 3, 10},
        {"back in dfuIDLE", dfuStatusReply(0, 0, 2), 0, 2},
        {"status stalled", {UsbStatus::stall, {}}, 0, 0x66},
        {"status of five bytes", {UsbStatus::success, {0, 0, 0, 0, 5}}, 0, 0x66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setDevices({targetDevice(true, "S-1")});
        const auto paths = os::usb::listDeviceInterfaces(os::usb::interfaceClass::dfuDriver);
        ASSERT_TRUE(device.open({paths.at(0)}));
        host.setHandler([&](const std::string&, const ControlSetup& s, const std::vector<std::uint8_t>&) {
            return s.bRequest == getStatusRequest ? c.reply : ScriptedReply{};
        });
        DFUDownloadBlock block;
        DFUStatus status;
        status.bState = 0x66;
        EXPECT_FALSE(device.downloadBlock(block, status));
        EXPECT_EQ(status.bStatus, c.bStatus);
        EXPECT_EQ(status.bState, c.bState);
        device.close();
    }
}

TEST_F(DfuDownloadTest, ABlockThatStaysBusyEndsTheDownloadWithStatus14)
{
    struct Case {
        std::uint32_t pollMs;
        std::int64_t minMs;
        std::int64_t maxMs;
    };
    // With waits the bound is one of time; without, one of the number of polls.
    const Case cases[] = {{1000, DFUDevice::busyLimitMs, DFUDevice::busyLimitMs},
                          {700, DFUDevice::busyLimitMs, DFUDevice::busyLimitMs + 700},
                          {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollMs);
        fake = FakeDfu{};
        fake.busyPolls = 1 << 30;
        fake.pollMs = c.pollMs;
        useDevice(targetDevice(true, "S-1"));
        const auto data = pattern(4096);
        const auto before = clock.now();
        DFUStatus status;
        EXPECT_FALSE(device.download(data.data(), 4096, status));
        EXPECT_EQ(status.bStatus, 14);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - before).count();
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
        EXPECT_EQ(sent(dnloadRequest).size(), 1u);
        device.close();
    }
}

TEST_F(DfuDownloadTest, TheFirstFailedBlockEndsTheDownload)
{
    fake.stallBlock = 3;
    useDevice(targetDevice(true, "S-1"));
    const auto data = pattern(8 * 1024);
    DFUStatus status;
    EXPECT_FALSE(device.download(data.data(), 8 * 1024, status));
    // A failed request before any status: nothing of the device's to report.
    EXPECT_EQ(status.bStatus, 0);
    EXPECT_EQ(sent(dnloadRequest).size(), 4u);
    EXPECT_FALSE(fake.ended);
    EXPECT_TRUE(sent(getStateRequest).empty());
}

TEST_F(DfuDownloadTest, AFailedZeroLengthBlockFailsWithStatus14)
{
    fake.stallEnd = true;
    useDevice(targetDevice(true, "S-1"));
    const auto data = pattern(2048);
    DFUStatus status;
    EXPECT_FALSE(device.download(data.data(), 2048, status));
    EXPECT_EQ(status.bStatus, 14);
    EXPECT_TRUE(sent(getStateRequest).empty());
}

TEST_F(DfuDownloadTest, ManifestationOfATolerantDeviceEndsByTheStateItReports)
{
    const ScriptedReply stall{UsbStatus::stall, {}};
    auto state = [](std::uint8_t s) { return ScriptedReply{UsbStatus::success, {s}}; };
    struct Case {
        const char* name;
        std::vector<ScriptedReply> states;
        std::vector<ScriptedReply> statuses;
        bool ok;
        std::uint8_t bStatus;
        std::int64_t ms;  // after the zero-length block
        std::optional<std::uint8_t> bState;
    };
    const Case cases[] = {
        {"dfuIDLE, clean status", {state(2)}, {dfuStatusReply(0, 0, 2)}, true, 0, 0, 2},
        {"dfuIDLE, error status", {state(2)}, {dfuStatusReply(7, 0, 10)}, false, 7, 0, 10},
        {"dfuIDLE, status fails", {state(2)}, {stall}, false, 0, 0, std::nullopt},
        {"appIDLE", {state(0)}, {}, true, 0, 0, 0},
        {"dfuMANIFEST-WAIT-RESET", {state(8)}, {}, true, 0, 0, 8},
        {"still dfuDNLOAD-IDLE", {state(5)}, {}, false, 14, 0, std::nullopt},
        {"dfuUPLOAD-IDLE", {state(9)}, {}, false, 14, 0, std::nullopt},
        {"GETSTATE fails", {stall}, {}, false, 14, 0, std::nullopt},
        {"GETSTATE without a byte", {ScriptedReply{UsbStatus::success, {}}}, {}, false, 14, 0, std::nullopt},
        {"manifestation, then dfuIDLE",
         {state(6), state(2)},
         {dfuStatusReply(0, 100, 7), dfuStatusReply(0, 0, 2)},
         true,
         0,
         1000,
         2},
        {"manifestation fails", {state(6)}, {dfuStatusReply(9, 0, 10)}, false, 9, 0, 10},
        {"manifestation status fails, then dfuIDLE",
         {state(6), state(2)},
         {stall, dfuStatusReply(0, 0, 2)},
         true,
         0,
         1000,
         2},
        {"manifestation that never ends",
         {state(7)},
         {},
         false,
         14,
         1000 * DFUDevice::tolerantManifestLimitS,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeDfu{};
        fake.states = c.states;
        if (!c.statuses.empty())
            fake.statuses = c.statuses;
        useDevice(targetDevice(true, "S-1", 0x0059, 0x05));
        const auto data = pattern(3000);
        DFUStatus status;
        EXPECT_EQ(device.download(data.data(), 3000, status), c.ok);
        EXPECT_EQ(status.bStatus, c.bStatus);
        if (c.bState) {
            EXPECT_EQ(status.bState, *c.bState);
        }
        ASSERT_TRUE(fake.endedAt);
        EXPECT_EQ(msAfterEnd(clock.now()), c.ms);
        device.close();
    }
}

TEST_F(DfuDownloadTest, ANonTolerantDeviceIsLookedForEveryTenSecondsUntilItsDetachTimeOut)
{
    struct Case {
        const char* name;
        std::uint16_t detachTimeOut;              // in milliseconds, as DFU 1.1 gives it
        std::optional<std::int64_t> backAfterMs;  // in application mode
        std::string backSerial;
        std::set<std::int64_t> scansMs;
        bool ok;
        std::int64_t endMs;
    };
    const Case cases[] = {
        {"time-out 0, never back", 0, std::nullopt, "", {10000}, false, 20000},
        {"time-out 1000, never back", 1000, std::nullopt, "", {10000}, false, 20000},
        {"time-out 25000, never back", 25000, std::nullopt, "", {10000, 20000, 30000}, false, 40000},
        // The longest a device can declare: bounded at 80 s, not 18 hours.
        {"time-out 65535, never back",
         65535,
         std::nullopt,
         "",
         {10000, 20000, 30000, 40000, 50000, 60000, 70000},
         false,
         80000},
        {"back after 15 s", 25000, 15000, "S-1", {10000, 20000}, true, 20000},
        {"back with another serial", 25000, 15000, "S-2", {10000, 20000, 30000}, false, 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeDfu{};
        fake.states = {ScriptedReply{UsbStatus::success, {7}}};
        const ScriptedDevice dfu = targetDevice(true, "S-1", 0x0059, 0x01, c.detachTimeOut);
        ScriptedDevice app = targetDevice(false, c.backSerial, 0x0060);
        app.port = "sim-8";
        useDevice(dfu);
        // The device leaves the bus once it has reported dfuMANIFEST, and comes back as the case says.
        host.setPresence([&, dfu, app](os::Clock::TimePoint now) -> std::vector<ScriptedDevice> {
            if (fake.stateIndex == 0)
                return {dfu};
            if (c.backAfterMs && now - *fake.endedAt >= std::chrono::milliseconds(*c.backAfterMs))
                return {app};
            return {};
        });
        const auto data = pattern(3000);
        DFUStatus status;
        EXPECT_EQ(device.download(data.data(), 3000, status), c.ok);
        EXPECT_EQ(status.bStatus, c.ok ? 0 : 14);
        EXPECT_EQ(msAfterEnd(clock.now()), c.endMs);
        std::set<std::int64_t> scans;
        for (const auto& t : host.listings())
            if (fake.endedAt && t > *fake.endedAt)
                scans.insert(msAfterEnd(t));
        EXPECT_EQ(scans, c.scansMs);
        if (c.ok) {
            EXPECT_EQ(status.bState, 8);
            EXPECT_TRUE(device.isOpen());
            EXPECT_EQ(device.mode(), 1);
            EXPECT_EQ(device.info().productId, 0x0B70);
            EXPECT_EQ(device.info().bcdDevice, 0x0060);
        }
        device.close();
        host.setPresence({});
    }
}

TEST_F(DfuDownloadTest, ACancelEventEndsTheDownloadAtItsNextWait)
{
    fake.busyPolls = 1 << 30;
    fake.pollMs = 200;
    useDevice(targetDevice(true, "S-1"));
    os::Event cancel(os::Event::Reset::manual);
    device.setCancelEvent(&cancel);
    std::thread stopper = os::startThread([&] {
        os::Clock::current().sleepFor(std::chrono::milliseconds(1100));
        cancel.set();
    });
    const auto before = clock.now();
    const auto data = pattern(4096);
    DFUStatus status;
    EXPECT_FALSE(device.download(data.data(), 4096, status));
    stopper.join();
    EXPECT_EQ(status.bStatus, 14);
    EXPECT_EQ(clock.now() - before, std::chrono::milliseconds(1100));
    EXPECT_EQ(sent(dnloadRequest).size(), 1u);
    device.setCancelEvent(nullptr);
}

// --- on the simulated target -------------------------------------------------------------------

TEST(DfuDownloadOnSimulatedTarget, TheWholeImageIsManifestedAndANonTolerantDeviceIsFoundAgainOnlyIfItRestarts)
{
    struct Case {
        const char* scenario;
        bool ok;
        std::uint8_t bState;
        std::uint16_t productAfter;
        const char* log;  // the end of the last line written
    };
    const Case cases[] = {
        {"mode=dfu", true, 2, 0x0B72, ""},
        // Restarts by itself: reopened in application mode.
        {"mode=dfu,tolerant=0,lenient", true, 8, 0x0B70, ""},
        // Waits for a USB reset the download does not send: looked for once, then given up.
        {"mode=dfu,tolerant=0,detach-timeout=3000", false, 7, 0x0B72,
         "not back in application mode within its wDetachTimeOut of 3000 ms (looked for 1 times)\n"},
    };
    std::ostringstream log;
    VT::GP::setLogStream(VT::GP::logLevel, &log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        log.str("");
        testing::SimulatedDevice sim(c.scenario);
        const auto image = pattern(172288);
        sim.bus.expectFirmware(image, pattern(16384));
        DFUDevice device;
        ASSERT_TRUE(device.open({testing::firstPath(targetDfuInterface)}));
        ASSERT_EQ(device.mode(), 2);
        DFUStatus status;
        const auto start = sim.elapsedMs();
        EXPECT_EQ(device.download(image.data(), static_cast<std::uint32_t>(image.size()), status), c.ok);
        EXPECT_EQ(status.bStatus, c.ok ? 0 : 14);
        EXPECT_EQ(sim.bus.receivedMainImage(), image);
        EXPECT_EQ(sim.bus.productId(), c.productAfter);
        if (c.ok) {
            EXPECT_EQ(status.bState, c.bState);
            EXPECT_EQ(device.mode(), c.productAfter == 0x0B70 ? 1 : 2);
        } else {
            // 169 busy blocks polled after 5 ms each; one scan after 10 s, the end after 20 s.
            EXPECT_EQ(sim.elapsedMs() - start, 169 * 5 + 20000);
            EXPECT_EQ(sim.bus.dfuState(), 8);
        }
        const std::string written = log.str();
        EXPECT_TRUE(written.size() >= std::strlen(c.log) &&
                    written.compare(written.size() - std::strlen(c.log), std::string::npos, c.log) == 0)
            << written;
    }
    VT::GP::setLogStream(VT::GP::logLevel, nullptr);
}

}  // namespace
}  // namespace VT::VHL2
