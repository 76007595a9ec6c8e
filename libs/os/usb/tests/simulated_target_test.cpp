// The simulated target through the driver layer: a whole update from normal mode and back, and the
// faults a scenario injects at each step, on virtual time.
#include <gtest/gtest.h>

#include <chrono>

#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/usb/Driver.h"
#include "os/usb/SimulatedBus.h"
#include "sim/SimulatedTarget.h"
#include "support/DriverCalls.h"
#include "support/UpdateSteps.h"

using namespace std::chrono_literals;
using os::usb::SimulatedBus;
using os::usb::WireRecord;
namespace code = usbtest::code;
using usbtest::call;
using usbtest::File;

namespace {
constexpr std::size_t mainSize = 172288;
constexpr std::size_t secondarySize = 16384;

struct Road {
    os::VirtualClock clock;
    os::ScopedClock scoped{clock};
    SimulatedBus bus;
    explicit Road(const char* scenario) : bus(scenario) {}
    void sleep(os::Clock::Duration d) { os::Clock::current().sleepFor(d); }
};

bool contains(const std::u16string& path, const char* part)
{
    return usbtest::narrow(path).find(part) != std::string::npos;
}

// Download, manifestation, both vendor writes and the final reset, on a device in update mode.
struct UpdateRun {
    usbtest::DownloadOutcome download;
    bool manifested = false;
    std::uint32_t write0 = 0;
    std::uint32_t write1 = 0;
};
UpdateRun runUpdate(Road& road, const std::vector<std::uint8_t>& main,
                    const std::vector<std::uint8_t>& secondary)
{
    UpdateRun run;
    File file{usbtest::dfuPath()};
    if (!file) {
        return run;
    }
    run.download = usbtest::download(file.get(), main, 1024);
    std::uint8_t state = 0;
    run.manifested = run.download.ok && usbtest::manifest(file.get(), state);
    run.write0 = usbtest::writePaged(file.get(), 0x1C, secondary);
    run.write1 = usbtest::writePaged(file.get(), 0x1D, secondary);
    call(file.get(), code::dfuFinish);
    (void)road;
    return run;
}

std::size_t countOf(const std::vector<WireRecord>& wire, std::uint8_t bmRequestType, std::uint8_t bRequest)
{
    return static_cast<std::size_t>(std::count_if(wire.begin(), wire.end(), [&](const WireRecord& w) {
        return w.kind == WireRecord::Kind::control && w.setup.bmRequestType == bmRequestType &&
               w.setup.bRequest == bRequest;
    }));
}
}  // namespace

TEST(SimulatedTarget, AWholeUpdateBringsTheDeviceBackInNormalModeWithTheNewVersions)
{
    Road road("normal");
    const auto main = usbtest::testImage(mainSize, 1);
    const auto secondary = usbtest::testImage(secondarySize, 2);
    road.bus.expectFirmware(main, secondary);

    std::string serial;
    os::Clock::TimePoint detachedAt;
    {
        File normal{usbtest::dfuPath()};
        ASSERT_TRUE(normal);
        serial = usbtest::serialOf(normal.get());
        EXPECT_FALSE(serial.empty());
        EXPECT_EQ(usbtest::bcdDeviceOf(normal.get()), 0x0059);
        EXPECT_EQ(usbtest::revisionOf(normal.get(), 0), 5);
        EXPECT_EQ(usbtest::revisionOf(normal.get(), 1), 5);
        detachedAt = road.clock.now();
        ASSERT_TRUE(call(normal.get(), code::dfuDetach).ok);
    }
    road.sleep(5s);
    {
        const auto path = usbtest::dfuPath();
        EXPECT_TRUE(contains(path, "pid_0b72")) << usbtest::narrow(path);
        File update{path};
        ASSERT_TRUE(update);
        EXPECT_EQ(usbtest::serialOf(update.get()), serial);
        const auto info = call(update.get(), code::dfuGetInfo, {}, 7);
        EXPECT_EQ(info.output[0], 2);
        EXPECT_EQ(info.output[4] | (info.output[5] << 8), 1024);
    }
    const UpdateRun run = runUpdate(road, main, secondary);
    EXPECT_TRUE(run.download.ok);
    EXPECT_EQ(run.download.busyPolls, 169);
    EXPECT_TRUE(run.manifested);
    EXPECT_EQ(run.write0, 0u);
    EXPECT_EQ(run.write1, 0u);
    road.sleep(5s);

    const auto path = usbtest::dfuPath();
    EXPECT_TRUE(contains(path, "pid_0b70&rev_0060")) << usbtest::narrow(path);
    File after{path};
    ASSERT_TRUE(after);
    EXPECT_EQ(usbtest::bcdDeviceOf(after.get()), 0x0060);
    EXPECT_EQ(usbtest::revisionOf(after.get(), 0), 6);
    EXPECT_EQ(usbtest::revisionOf(after.get(), 1), 6);
    EXPECT_EQ(usbtest::serialOf(after.get()), serial);
    EXPECT_EQ(road.bus.receivedMainImage(), main);
    EXPECT_EQ(road.bus.receivedSecondaryImage(0), secondary);
    EXPECT_EQ(road.bus.receivedSecondaryImage(1), secondary);

    const auto wire = road.bus.wire();
    EXPECT_EQ(countOf(wire, 0x21, 1), 170u);  // 169 blocks and the zero-length one
    EXPECT_EQ(countOf(wire, 0x41, 0x1C), 65u);
    EXPECT_EQ(countOf(wire, 0x41, 0x1D), 65u);
    EXPECT_EQ(std::count_if(wire.begin(), wire.end(),
                            [](const auto& w) { return w.kind == WireRecord::Kind::reset; }),
              1);

    std::vector<std::pair<WireRecord::Kind, std::uint16_t>> presence;
    for (const auto& r : road.bus.record()) {
        if (r.kind == WireRecord::Kind::arrival || r.kind == WireRecord::Kind::removal) {
            presence.emplace_back(r.kind, r.productId);
            if (presence.size() == 1) {
                EXPECT_EQ(r.time, detachedAt + 50ms);
            }
            if (presence.size() == 2) {
                EXPECT_EQ(r.time, detachedAt + 1050ms);
            }
        }
    }
    EXPECT_EQ(presence,
              (std::vector<std::pair<WireRecord::Kind, std::uint16_t>>{{WireRecord::Kind::removal, 0x0B70},
                                                                       {WireRecord::Kind::arrival, 0x0B72},
                                                                       {WireRecord::Kind::removal, 0x0B72},
                                                                       {WireRecord::Kind::arrival, 0x0B70}}));
}

TEST(SimulatedTarget, DetachAndReEnumerationFollowTheScenario)
{
    struct Case {
        const char* scenario;
        std::uint16_t productAfter5s;  // 0: absent
        std::uint16_t productAfter10s;
        const char* serialInUpdateMode;
    };
    const Case cases[] = {
        {"normal", 0x0B72, 0x0B72, "PQ7G3-000417"},
        {"reenum-delay=8000", 0, 0x0B72, "PQ7G3-000417"},
        {"no-reenum", 0, 0, ""},
        {"ignore-detach", 0x0B70, 0x0B70, ""},
        {"dfu-serial=OTHER-1", 0x0B72, 0x0B72, "OTHER-1"},
        {"dfu-serial=", 0x0B72, 0x0B72, ""},
        {"detach-delay=6000", 0x0B70, 0x0B72, "PQ7G3-000417"},
    };
    for (const auto& c : cases) {
        Road road(c.scenario);
        {
            File normal{usbtest::dfuPath()};
            ASSERT_TRUE(call(normal.get(), code::dfuDetach).ok) << c.scenario;
        }
        road.sleep(5s);
        EXPECT_EQ(road.bus.present() ? road.bus.productId() : 0, c.productAfter5s) << c.scenario;
        road.sleep(5s);
        EXPECT_EQ(road.bus.present() ? road.bus.productId() : 0, c.productAfter10s) << c.scenario;
        if (c.productAfter10s == 0x0B72) {
            File update{usbtest::dfuPath()};
            EXPECT_EQ(usbtest::serialOf(update.get()), c.serialInUpdateMode) << c.scenario;
        }
    }
}

TEST(SimulatedTarget, DownloadFaultsEndTheDownloadAtTheirBlock)
{
    struct Case {
        const char* scenario;
        int failedBlock;
        std::uint32_t error;  // of the failed request, 0 when a status reply failed
        std::uint8_t status;  // the DFU status the device holds afterwards
        std::uint8_t state;   // and its state
    };
    const Case cases[] = {
        {"mode=dfu,status-at=dnload:5", 5, 0, 3, 10},
        {"mode=dfu,status-at=dnload:5/10", 5, 0, 10, 10},
        {"mode=dfu,stall-at=dnload:5", 5, os::error::genFailure, 15, 10},
        {"mode=dfu,error-at=dnload:5", 5, os::error::ioDevice, 0, 5},
        {"mode=dfu,busy-at=dnload:3", 3, 0, 0, 4},
        // Two status polls a block: the eleventh is block 5's second.
        {"mode=dfu,stall-at=getstatus:10", 5, 0, 15, 10},
    };
    const auto main = usbtest::testImage(mainSize, 1);
    for (const auto& c : cases) {
        Road road(c.scenario);
        File file{usbtest::dfuPath()};
        const auto o = usbtest::download(file.get(), main, 1024);
        EXPECT_FALSE(o.ok) << c.scenario;
        EXPECT_EQ(o.failedBlock, c.failedBlock) << c.scenario;
        EXPECT_EQ(o.error, c.error) << c.scenario;
        EXPECT_EQ(road.bus.dfuStatus(), c.status) << c.scenario;
        EXPECT_EQ(road.bus.dfuState(), c.state) << c.scenario;
    }
}

TEST(SimulatedTarget, AnInterruptedUpdateLeavesTheDeviceInUpdateMode)
{
    Road road("mode=dfu,unplug-at=dnload:7");
    const auto main = usbtest::testImage(mainSize, 1);
    {
        File file{usbtest::dfuPath()};
        const auto o = usbtest::download(file.get(), main, 1024);
        EXPECT_EQ(o.failedBlock, 7);
        EXPECT_EQ(o.error, os::error::deviceNotConnected);
        EXPECT_FALSE(road.bus.present());
        // The file outlives its device: its requests fail.
        EXPECT_EQ(call(file.get(), code::dfuGetState, {}, 1).error, os::error::deviceNotConnected);
    }
    road.bus.plug();
    EXPECT_EQ(road.bus.productId(), 0x0B72);

    // A reset does not bring back an application that a download has begun to replace.
    File file{usbtest::dfuPath()};
    EXPECT_TRUE(call(file.get(), code::dfuFinish).ok);
    road.sleep(2s);
    EXPECT_EQ(road.bus.productId(), 0x0B72);
    EXPECT_EQ(road.bus.installedVersion(), 0x0059);
}

TEST(SimulatedTarget, AnImageOfTheWrongSizeOrContentIsRefusedAtManifestation)
{
    struct Case {
        const char* name;
        std::size_t size;
        bool expectOther;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"short image", mainSize - 1024, false, 9},
        {"other content", mainSize, true, 7},
    };
    for (const auto& c : cases) {
        Road road("mode=dfu");
        if (c.expectOther) {
            road.bus.expectFirmware(usbtest::testImage(mainSize, 9), usbtest::testImage(secondarySize, 2));
        }
        File file{usbtest::dfuPath()};
        ASSERT_TRUE(usbtest::download(file.get(), usbtest::testImage(c.size, 1), 1024).ok) << c.name;
        std::uint8_t state = 0;
        EXPECT_FALSE(usbtest::manifest(file.get(), state)) << c.name;
        EXPECT_EQ(state, 10) << c.name;
        EXPECT_EQ(road.bus.dfuStatus(), c.status) << c.name;
    }
}

TEST(SimulatedTarget, ADeviceThatIsNotManifestationTolerantWaitsForTheHostsResetUnlessLenient)
{
    for (const bool lenient : {false, true}) {
        SCOPED_TRACE(lenient ? "lenient" : "strict");
        Road road(lenient ? "mode=dfu,tolerant=0,lenient" : "mode=dfu,tolerant=0");
        File file{usbtest::dfuPath()};
        ASSERT_TRUE(usbtest::download(file.get(), usbtest::testImage(mainSize, 1), 1024).ok);
        const auto s = usbtest::getStatus(file.get());
        EXPECT_EQ(s.state, 7);
        EXPECT_EQ(s.pollMs, 100u);
        const auto manifestEnds = road.clock.now() + 100ms;
        road.sleep(5s);
        const auto log = road.bus.record();
        const auto removal = std::find_if(log.begin(), log.end(),
                                          [](const auto& r) { return r.kind == WireRecord::Kind::removal; });
        if (lenient) {
            // Restarted by itself once manifestation was over.
            ASSERT_NE(removal, log.end());
            EXPECT_EQ(removal->time, manifestEnds);
        } else {
            EXPECT_EQ(removal, log.end());
            EXPECT_EQ(road.bus.productId(), 0x0B72);
            EXPECT_EQ(road.bus.dfuState(), 8);
            // The reset the host owes it.
            EXPECT_TRUE(call(file.get(), code::dfuFinish).ok);
            road.sleep(2s);
        }
        EXPECT_EQ(road.bus.productId(), 0x0B70);
        EXPECT_EQ(road.bus.installedVersion(), 0x0060);
        // The vendor writes never happened: the revisions stay.
        EXPECT_EQ(road.bus.revision(0), 5);
        EXPECT_EQ(road.bus.revision(1), 5);
    }
}

TEST(SimulatedTarget, AResetWithoutAValidApplicationLeavesDfuErrorWithErrFirmware)
{
    Road road("mode=dfu,stall-at=dnload:3");
    File file{usbtest::dfuPath()};
    EXPECT_FALSE(usbtest::download(file.get(), usbtest::testImage(mainSize, 1), 1024).ok);
    EXPECT_TRUE(call(file.get(), code::dfuFinish).ok);
    road.sleep(2s);
    EXPECT_EQ(road.bus.productId(), 0x0B72);
    EXPECT_EQ(road.bus.dfuState(), 10);
    EXPECT_EQ(road.bus.dfuStatus(), 0x0A);
    const auto s = usbtest::getStatus(file.get());
    EXPECT_EQ(s.status, 0x0A);
    EXPECT_EQ(s.state, 10);
}

TEST(SimulatedTarget, WithoutWillDetachTheDeviceEntersDfuModeOnlyOnAResetWithinTheDetachTimeOut)
{
    // The driver resets right after DETACH, well within any time-out.
    {
        Road road("will-detach=0,detach-timeout=300");
        File normal{usbtest::dfuPath()};
        ASSERT_TRUE(call(normal.get(), code::dfuDetach).ok);
        road.sleep(2s);
        EXPECT_EQ(road.bus.productId(), 0x0B72);
    }
    // A reset that comes too late finds the device back in appIDLE: a plain reset.
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    os::usb::Scenario scenario;
    scenario.willDetach = false;
    scenario.detachTimeout = 300;
    os::usb::sim::SimulatedTarget target(scenario, "sim-1", clock.now());
    std::vector<os::usb::sim::PresenceChange> changes;
    const os::usb::ControlSetup detach{0x21, 0, 300, 1, 0};
    ASSERT_EQ(target.control(detach, {}, clock.now(), {}).status, os::usb::UsbStatus::success);
    EXPECT_EQ(target.dfu().state(), 1);
    target.advance(clock.now() + 300ms, changes);
    EXPECT_EQ(target.dfu().state(), 0);
    EXPECT_EQ(target.reset(clock.now() + 300ms, changes), os::usb::UsbStatus::success);
    EXPECT_TRUE(changes.empty());
    EXPECT_FALSE(target.inUpdateMode());
}

TEST(SimulatedTarget, ConfigDescriptorFaultsEditWhatAnEnumerationGives)
{
    struct Case {
        const char* scenario;
        bool dfuInterfaceListed;
    };
    const Case cases[] = {
        {"normal", true},
        {"short-at=config-descriptor", false},
        {"short-at=config-descriptor:0/9", false},
        {"error-at=config-descriptor:0", false},
        {"short-at=config-descriptor:1", true},  // the next enumeration's only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        Road road(c.scenario);
        EXPECT_EQ(!usbtest::paths(os::usb::interfaceClass::dfuDriver).empty(), c.dfuInterfaceListed);
        // The device itself is still listed.
        EXPECT_EQ(usbtest::paths(os::usb::interfaceClass::usbDevice).size(), 1u);
    }
    // At the second enumeration (update mode after DETACH) the fault of index 1 hits.
    Road road("short-at=config-descriptor:1");
    {
        File normal{usbtest::dfuPath()};
        ASSERT_TRUE(call(normal.get(), code::dfuDetach).ok);
    }
    road.sleep(5s);
    EXPECT_EQ(road.bus.productId(), 0x0B72);
    EXPECT_TRUE(usbtest::paths(os::usb::interfaceClass::dfuDriver).empty());
}

TEST(SimulatedTarget, SeveralDevicesShareTheBusEachOnItsPortWithItsOwnFaults)
{
    Road road("serial=,stall-at=revision:0;mode=dfu,serial=OTHER");
    ASSERT_EQ(road.bus.deviceCount(), 2u);
    const auto dfu = usbtest::paths(os::usb::interfaceClass::dfuDriver);
    ASSERT_EQ(dfu.size(), 2u);
    EXPECT_NE(dfu[0].find("pid_0b70"), std::string::npos);
    EXPECT_NE(dfu[0].find("#sim-1#"), std::string::npos);
    EXPECT_NE(dfu[1].find("pid_0b72"), std::string::npos);
    EXPECT_NE(dfu[1].find("#sim-2#"), std::string::npos);
    File first{std::u16string(dfu[0].begin(), dfu[0].end())};
    File second{std::u16string(dfu[1].begin(), dfu[1].end())};
    EXPECT_EQ(usbtest::serialOf(first.get()), "");
    EXPECT_EQ(usbtest::serialOf(second.get()), "OTHER");
    EXPECT_EQ(usbtest::revisionOf(first.get(), 0), -1);
    EXPECT_EQ(usbtest::revisionOf(second.get(), 0), 5);
    EXPECT_EQ(road.bus.productId(0), 0x0B70);
    EXPECT_EQ(road.bus.productId(1), 0x0B72);
    for (const auto& r : road.bus.wire()) {
        EXPECT_EQ(r.device, r.productId == 0x0B70 ? 0u : 1u);
    }
    road.bus.unplug(1);
    EXPECT_EQ(usbtest::paths(os::usb::interfaceClass::dfuDriver).size(), 1u);
    EXPECT_TRUE(road.bus.present(0));
}

TEST(SimulatedTarget, PagedVendorWritesCountOnlyWholeAndInOrderInUpdateMode)
{
    const auto secondary = usbtest::testImage(secondarySize, 2);
    {
        Road road("normal");
        File file{usbtest::dfuPath()};
        EXPECT_EQ(usbtest::writePaged(file.get(), 0x1C, secondary), os::error::genFailure);
    }
    Road road("mode=dfu");
    road.bus.expectFirmware(usbtest::testImage(mainSize, 1), secondary);
    File file{usbtest::dfuPath()};
    // Out of order.
    const auto page = std::span<const std::uint8_t>(secondary).first(256);
    EXPECT_FALSE(
        call(file.get(), code::controlTransfer, usbtest::controlInput(0x41, 0x1C, 1, 0, 256, page)).ok);
    // One page short, then other content.
    EXPECT_EQ(usbtest::writePaged(file.get(), 0x1C,
                                  std::span<const std::uint8_t>(secondary).first(secondarySize - 256)),
              os::error::genFailure);
    EXPECT_EQ(usbtest::writePaged(file.get(), 0x1C, usbtest::testImage(secondarySize, 3)),
              os::error::genFailure);
    EXPECT_EQ(usbtest::revisionOf(file.get(), 0), 5);
    // Whole: the revision of that sub-processor only.
    EXPECT_EQ(usbtest::writePaged(file.get(), 0x1D, secondary), 0u);
    EXPECT_EQ(usbtest::revisionOf(file.get(), 0), 5);
    EXPECT_EQ(usbtest::revisionOf(file.get(), 1), 6);
}

TEST(SimulatedTarget, TheVersionsAfterAnUpdateAreTheScenarios)
{
    Road road("mode=dfu,after-version=0x0061,after-revisions=6/5");
    const UpdateRun run =
        runUpdate(road, usbtest::testImage(mainSize, 1), usbtest::testImage(secondarySize, 2));
    EXPECT_TRUE(run.manifested);
    road.sleep(5s);
    File after{usbtest::dfuPath()};
    ASSERT_TRUE(after);
    EXPECT_EQ(usbtest::bcdDeviceOf(after.get()), 0x0061);
    EXPECT_EQ(usbtest::revisionOf(after.get(), 0), 6);
    EXPECT_EQ(usbtest::revisionOf(after.get(), 1), 5);
}

TEST(SimulatedTarget, APlugLaterArrivesAtItsTimeAndNotBefore)
{
    Road road("plug-after=1500");
    EXPECT_FALSE(road.bus.present());
    road.sleep(1499ms);
    EXPECT_FALSE(road.bus.present());
    EXPECT_TRUE(usbtest::dfuPath().empty());
    road.sleep(2ms);
    EXPECT_TRUE(road.bus.present());
    EXPECT_TRUE(contains(usbtest::dfuPath(), "pid_0b70"));
}

TEST(SimulatedTarget, PlugAndUnplugAreRecordedAndIdempotent)
{
    Road road("unplugged");
    EXPECT_FALSE(road.bus.present());
    EXPECT_TRUE(usbtest::dfuPath().empty());
    road.bus.plug();
    road.bus.plug();
    EXPECT_TRUE(contains(usbtest::dfuPath(), "pid_0b70"));
    road.bus.unplug();
    road.bus.unplug();
    std::vector<WireRecord::Kind> kinds;
    for (const auto& r : road.bus.record()) {
        kinds.push_back(r.kind);
    }
    EXPECT_EQ(kinds, (std::vector<WireRecord::Kind>{WireRecord::Kind::arrival, WireRecord::Kind::removal}));
}
