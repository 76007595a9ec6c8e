// Whole updates along the wizard's road (rescan, versions, the switch into update mode with one
// RETRY, the transfer, the rescan with its second try, the comparison) on strict simulated devices:
// the page the wizard ends on, the worker's result, and the state each device is left in.
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "support/UpdateRig.h"
#include "vt/gp/Log.h"

namespace {

using enginetest::Step;
using enginetest::UpdateRig;
using Engine = VT::HPQ7G3UpdaterUpgradeLogic;

enum class Page { connect, upToDate, dfuEntryFailed, success, error };

struct Outcome {
    Page page = Page::connect;
    int result = 99;              // the worker's, when one ran
    std::int64_t transferMs = 0;  // from the start of the worker to its result
};

// What the wizard does, in its order; `duringTransfer` runs once the worker has started.
Outcome runRoad(UpdateRig& rig, const std::function<void()>& duringTransfer = {})
{
    Engine& engine = *rig.engine;
    Outcome o;
    VT::VHL2::USBDeviceInfo info;
    std::string installed, available;
    bool updateAvailable = false;
    if (!engine.rescan())
        return o;
    engine.getVersions(info, installed, available, updateAvailable);
    if (!updateAvailable) {
        o.page = Page::upToDate;
        return o;
    }
    // UPDATE, then one RETRY as the DFU-entry-failed page offers it.
    if (!engine.enterDfuMode() && !engine.isInDfuMode() && !(engine.rescan() && engine.enterDfuMode())) {
        o.page = Page::dfuEntryFailed;
        return o;
    }
    const auto started = rig.clock().now();
    if (!engine.startUpgrade(rig.result)) {
        o.page = Page::error;
        o.result = rig.result.load();
        return o;
    }
    if (duringTransfer)
        duringTransfer();
    o.result = rig.waitForResult();
    o.transferMs = rig.msSince(started);
    if (o.result < 0) {
        o.page = Page::error;
        return o;
    }
    bool back = engine.rescan();
    if (!back) {
        rig.sleepMs(5000);
        back = engine.rescan();
    }
    o.page = Page::error;
    if (back) {
        VT::VHL2::USBDeviceInfo after;
        std::string nowInstalled, nowAvailable;
        engine.getVersions(after, nowInstalled, nowAvailable, updateAvailable);
        if (nowInstalled == nowAvailable)
            o.page = Page::success;
    }
    return o;
}

struct DeviceState {
    std::uint16_t productId = 0;  // 0: not on the bus
    std::uint16_t version = 0;
    std::uint16_t revision0 = 0;
    std::uint16_t revision1 = 0;
    friend bool operator==(const DeviceState&, const DeviceState&) = default;
};
std::ostream& operator<<(std::ostream& os, const DeviceState& d)
{
    return os << std::hex << "{pid " << d.productId << ", version " << d.version << ", revisions "
              << d.revision0 << "/" << d.revision1 << "}";
}

DeviceState stateOf(const os::usb::SimulatedBus& bus, std::size_t device)
{
    return {bus.present(device) ? bus.productId(device) : std::uint16_t{0}, bus.installedVersion(device),
            bus.revision(0, device), bus.revision(1, device)};
}

constexpr DeviceState updated{0x0B70, 0x0060, 6, 6};
constexpr DeviceState untouchedInUpdateMode{0x0B72, 0x0059, 5, 5};
constexpr DeviceState otherInUpdateMode{0x0B72, 0x0040, 5, 5};
// The main image manifested, the secondary one never written.
constexpr DeviceState mainImageOnly{0x0B70, 0x0060, 5, 5};
// A download begun and not finished: the DFU firmware stays, with errFIRMWARE after the final reset.
constexpr DeviceState interrupted{0x0B72, 0x0059, 5, 5};

struct RoadCase {
    const char* scenario;
    Page page;
    int result;  // 99: no worker ran
    DeviceState target;
    std::optional<DeviceState> other;  // the second device of the scenario, when there is one
    const char* log = "";              // a line the log must hold
    std::int64_t maxTransferMs = 20000;
};

TEST(UpgradeLogicRoad, WholeUpdatesEndOnTheRightPageWithTheRightDeviceInTheRightState)
{
    const RoadCase cases[] = {
        {"normal", Page::success, 1, updated, std::nullopt},
        // The poll waits the device asks for, cut to a second: a strict device longer than that
        // stalls the first poll, and the update fails.
        {"poll=1500", Page::error, -2, interrupted, std::nullopt,
         "DFUDevice: block 0: GETSTATUS failed after a poll wait cut to 1000 ms"},
        // Manifestation is looked at every second: longer, and a strict device stalls that look.
        {"manifest=1500", Page::error, -2, interrupted, std::nullopt,
         "DFUDevice: the device did not answer GETSTATE during manifestation"},
        // No serial number, and another of the maker's devices already in update mode (its older
        // release makes the scan meet it first): only the device that was detached is updated,
        // found again on its port, or none.
        {"serial=;mode=dfu,serial=,version=0x0040", Page::success, 1, updated, otherInUpdateMode},
        {"serial=;mode=dfu,serial=PQ7G3-000999,version=0x0040", Page::success, 1, updated, otherInUpdateMode},
        {"serial=,no-reenum;mode=dfu,serial=,version=0x0040", Page::dfuEntryFailed, 99,
         DeviceState{0, 0x0059, 5, 5}, otherInUpdateMode,
         "DFUDevice: the device has no serial number and no update-mode interface appeared on its port"},
        // A fault at the zero-length block shows in manifestation.
        {"status-at=dnload:169", Page::error, -2, interrupted, std::nullopt,
         "DFUDevice: manifestation: the device reports status 3"},
        // wDetachTimeOut is milliseconds: the longest a device can give bounds the wait at 80 s.
        {"tolerant=0,detach-timeout=65535", Page::error, -2, mainImageOnly, std::nullopt,
         "within its wDetachTimeOut of 65535 ms (looked for 7 times)", 90000},
        // Not manifestation tolerant: the main image is in, the secondary writes never happen.
        {"tolerant=0", Page::error, -2, mainImageOnly, std::nullopt,
         "HPQ7G3UpdaterUpgradeLogic: the update failed at the download of the main image", 30000},
        {"tolerant=0,lenient", Page::error, -2, mainImageOnly, std::nullopt,
         "DFUDevice: vendor write 0x1C refused: the device is in application mode, not in DFU mode"},
        // A device in update mode without a transfer size: neither UPDATE nor RETRY starts a transfer.
        {"transfer-size=0", Page::dfuEntryFailed, 99, untouchedInUpdateMode, std::nullopt,
         "HPQ7G3UpdaterUpgradeLogic: the device is in DFU mode but gives no wTransferSize"},
        // A second revision word that cannot be read is the first: no update is offered.
        {"version=0x0060,revisions=6/6,error-at=revision:1",
         Page::upToDate,
         99,
         {0x0B70, 0x0060, 6, 6},
         std::nullopt},
        // A request the driver loses: the worker is not held, the device is given up.
        {"stuck-at=dnload:5", Page::error, -2, interrupted, std::nullopt,
         "USBDevice: request 0x80862408 was not answered and its cancel did not complete within 500 ms"},
    };
    std::ostringstream log;
    VT::GP::setLogStream(VT::GP::logLevel, &log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        log.str("");
        UpdateRig rig(c.scenario);
        const Outcome o = runRoad(rig);
        EXPECT_EQ(o.page, c.page);
        EXPECT_EQ(o.result, c.result);
        if (c.result != 99) {
            EXPECT_LE(o.transferMs, c.maxTransferMs);
        }
        rig.sleepMs(3000);  // let the devices settle
        EXPECT_EQ(stateOf(*rig.bus, 0), c.target);
        if (c.other) {
            EXPECT_EQ(stateOf(*rig.bus, 1), *c.other);
        }
        EXPECT_NE(log.str().find(c.log), std::string::npos) << log.str();
    }
    VT::GP::setLogStream(VT::GP::logLevel, nullptr);
}

TEST(UpgradeLogicRoad, TheVersionsAfterTheUpdateAreReadFromTheUpdatedDeviceNotAnotherThatAppeared)
{
    // The target comes back with the old version; meanwhile an up-to-date device without serial
    // number is plugged in beside it, on the port scanned last.
    UpdateRig rig("serial=,after-version=0x0059;unplugged,serial=,version=0x0060,revisions=6/6");
    const Outcome o = runRoad(rig, [&] { rig.bus->plug(1); });
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.page, Page::error);
    EXPECT_EQ(rig.engine->device().info().bcdDevice, 0x0059);
    EXPECT_NE(rig.engine->device().path().find(u"#sim-1#"), std::u16string::npos);
}

TEST(UpgradeLogicRoad, AStrictDeviceIsPolledExactlyWhenItAsks)
{
    UpdateRig rig("poll=7,manifest=300");
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    ASSERT_EQ(rig.waitForResult(), Engine::resultSuccess);
    const auto steps = enginetest::stepsOf(rig.bus->wire());
    std::size_t busy = 0;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i].kind != Step::Kind::getStatus || steps[i].data.size() != 6 || steps[i].data[4] != 4)
            continue;
        ++busy;
        EXPECT_EQ(steps[i + 1].kind, Step::Kind::getStatus);
        EXPECT_EQ(steps[i + 1].time - steps[i].time, std::chrono::milliseconds(7));
    }
    EXPECT_EQ(busy, 169u);
    // No request stalled; the final reset re-enumerates the device.
    for (const auto& s : steps)
        EXPECT_TRUE(s.ok || s.kind == Step::Kind::finish);
}

}  // namespace
