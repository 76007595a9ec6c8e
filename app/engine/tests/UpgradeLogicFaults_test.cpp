// Each fault of the simulated target ends the update where it should: a failed transfer aborts,
// still sends the final request and stores -2 after the pause; a device that does not reach DFU
// mode stores -1 at once; faults after the transfer store 1 and show in the versions read next.
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <gtest/gtest.h>

#include "support/UpdateRig.h"

namespace {

using enginetest::countOf;
using enginetest::find;
using enginetest::Step;
using enginetest::UpdateRig;
using Engine = VT::HPQ7G3UpdaterUpgradeLogic;

std::size_t vendorWrites(const std::vector<Step>& steps, std::uint8_t request)
{
    std::size_t n = 0;
    for (const auto& s : steps)
        n += s.kind == Step::Kind::vendorWrite && s.bRequest == request ? 1 : 0;
    return n;
}

struct TransferFault {
    const char* scenario;
    std::size_t dnloads;   // block requests sent, the failing one included
    std::size_t writes1C;  // vendor transfers sent with 0x1C, the failing one included
    std::size_t writes1D;
};

TEST(UpgradeLogicFaults, AFailedTransferAbortsSendsTheFinalRequestAndStoresMinusTwoAfterThePause)
{
    const TransferFault cases[] = {
        {"stall-at=dnload:5", 6, 0, 0},          {"status-at=dnload:7", 8, 0, 0},
        {"busy-at=dnload:3,poll=1000", 4, 0, 0}, {"unplug-at=dnload:10", 11, 0, 0},
        {"error-at=vendor-write:3", 170, 4, 0},  {"stall-at=vendor-write:70", 170, 65, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        UpdateRig rig(c.scenario);
        rig.bringIntoDfuMode();
        rig.bus->clearRecord();
        ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
        EXPECT_EQ(rig.waitForResult(), Engine::resultTransferFailed);

        const auto steps = enginetest::stepsOf(rig.bus->wire());
        EXPECT_EQ(countOf(steps, Step::Kind::dnload), c.dnloads);
        EXPECT_EQ(vendorWrites(steps, 0x1C), c.writes1C);
        EXPECT_EQ(vendorWrites(steps, 0x1D), c.writes1D);

        // ABORT right after the failure, then the final request, and nothing else.
        const auto abort = find(steps, Step::Kind::abort);
        ASSERT_TRUE(abort);
        EXPECT_EQ(countOf(steps, Step::Kind::abort), 1u);
        ASSERT_EQ(*abort + 2, steps.size());
        EXPECT_EQ(steps.back().kind, Step::Kind::finish);
        EXPECT_GE(rig.resultSeenAt() - steps.back().time, std::chrono::milliseconds(5000));
        EXPECT_LT(rig.resultSeenAt() - steps.back().time, std::chrono::milliseconds(5200));
        EXPECT_FALSE(rig.engine->device().isOpen());
    }
}

struct LateFault {
    const char* scenario;
    std::uint16_t installedBcd;
    std::string installed;  // as getVersions shows it after the update
};

TEST(UpgradeLogicFaults, FaultsAfterTheTransferStoreSuccessAndShowInTheVersionsReadNext)
{
    const LateFault cases[] = {
        {"after-version=0x0059", 0x0059, "0.5.9"},
        {"after-revisions=6/5", 0x0060, "0.6.0 / 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        UpdateRig rig(c.scenario);
        rig.bringIntoDfuMode();
        ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
        EXPECT_EQ(rig.waitForResult(), Engine::resultSuccess);
        EXPECT_EQ(rig.bus->installedVersion(), c.installedBcd);

        ASSERT_TRUE(rig.engine->rescan());
        VT::VHL2::USBDeviceInfo info;
        std::string installed, available;
        bool updateAvailable = false;
        rig.engine->getVersions(info, installed, available, updateAvailable);
        EXPECT_EQ(installed, c.installed);
        EXPECT_NE(installed, available);
        EXPECT_TRUE(updateAvailable);
    }
}

TEST(UpgradeLogicFaults, AFailingFinalRequestStillStoresSuccessButTheDeviceDoesNotComeBack)
{
    UpdateRig rig("error-at=reset");
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    EXPECT_EQ(rig.waitForResult(), Engine::resultSuccess);
    const auto steps = enginetest::stepsOf(rig.bus->wire());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().kind, Step::Kind::finish);
    EXPECT_FALSE(steps.back().ok);
    EXPECT_EQ(countOf(steps, Step::Kind::abort), 0u);
    // Still in DFU mode: the wizard's scans for normal mode find nothing.
    EXPECT_EQ(rig.bus->productId(), 0x0B72);
    EXPECT_FALSE(rig.engine->rescan());
}

struct EntryFault {
    const char* scenario;
    bool pause;  // the 5-second pause before the scan happens
};

TEST(UpgradeLogicFaults, ADeviceThatDoesNotReachDfuModeStoresMinusOneAtOnce)
{
    const EntryFault cases[] = {
        {"ignore-detach", true},     {"no-reenum", true},        {"dfu-serial=PQ7G3-999999", true},
        {"reenum-delay=6000", true}, {"stall-at=detach", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        UpdateRig rig(c.scenario);
        ASSERT_TRUE(rig.engine->rescan());
        const auto before = rig.clock().now();
        EXPECT_FALSE(rig.engine->enterDfuMode());
        EXPECT_EQ(rig.msSince(before), c.pause ? 5000 : 0);

        rig.bus->clearRecord();
        EXPECT_FALSE(rig.engine->startUpgrade(rig.result));
        EXPECT_EQ(rig.result.load(), Engine::resultNotInDfuMode);
        EXPECT_FALSE(rig.engine->isRunning());
        EXPECT_EQ(rig.msSince(before), c.pause ? 5000 : 0);
        EXPECT_TRUE(rig.bus->wire().empty());
    }
}

TEST(UpgradeLogicFaults, ALateDeviceIsFoundInDfuModeOnTheRetryAndUpdated)
{
    UpdateRig rig("reenum-delay=6000");
    ASSERT_TRUE(rig.engine->rescan());
    ASSERT_FALSE(rig.engine->enterDfuMode());
    rig.sleepMs(2000);
    // The closed device keeps its description: no pause, a scan by its serial number.
    const auto before = rig.clock().now();
    ASSERT_TRUE(rig.engine->isInDfuMode());
    EXPECT_EQ(rig.msSince(before), 0);
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    EXPECT_EQ(rig.waitForResult(), Engine::resultSuccess);
    EXPECT_EQ(rig.bus->installedVersion(), 0x0060);
}

}  // namespace
