// The worker thread: when it starts, how long isRunning and stopWorker wait for it, where an
// interruption takes effect, and what happens when the engine is destroyed while it transfers.
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <gtest/gtest.h>

#include "support/UpdateRig.h"

namespace {

using enginetest::countOf;
using enginetest::Step;
using enginetest::UpdateRig;
using Engine = VT::HPQ7G3UpdaterUpgradeLogic;

// Every block busy for a second: the download takes minutes of virtual time.
constexpr const char* slowDownload = "poll=1000";

// Waits (on the clock) until the final request has gone out; its time. Looks every 250 ms: each
// look copies the whole wire record, and callers need the time only to within a second.
os::Clock::TimePoint waitForFinalRequest(UpdateRig& rig)
{
    for (int i = 0; i < 4000; ++i) {
        const auto steps = enginetest::stepsOf(rig.bus->wire());
        if (!steps.empty() && steps.back().kind == Step::Kind::finish)
            return steps.back().time;
        rig.sleepMs(250);
    }
    ADD_FAILURE() << "no final request";
    return rig.clock().now();
}

void sleepUntil(UpdateRig& rig, os::Clock::TimePoint t) { rig.clock().sleepUntil(t); }

TEST(UpgradeLogicWorker, StartUpgradeOutsideDfuModeStoresMinusOneAndStartsNothing)
{
    UpdateRig rig("normal");
    EXPECT_FALSE(rig.engine->startUpgrade(rig.result));  // closed
    EXPECT_EQ(rig.result.load(), Engine::resultNotInDfuMode);
    ASSERT_TRUE(rig.engine->rescan());
    rig.result = 99;
    const auto before = rig.clock().now();
    EXPECT_FALSE(rig.engine->startUpgrade(rig.result));  // open in normal mode
    EXPECT_EQ(rig.result.load(), Engine::resultNotInDfuMode);
    EXPECT_FALSE(rig.engine->isRunning());
    rig.engine->stopWorker();
    EXPECT_EQ(rig.msSince(before), 0);
    EXPECT_TRUE(rig.engine->device().isOpen());
}

TEST(UpgradeLogicWorker, IsRunningWaitsHalfASecondForTheWorker)
{
    UpdateRig rig("normal");
    rig.bringIntoDfuMode();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    auto before = rig.clock().now();
    EXPECT_TRUE(rig.engine->isRunning());
    EXPECT_EQ(rig.msSince(before), 500);

    EXPECT_EQ(rig.waitForResult(), Engine::resultSuccess);
    before = rig.clock().now();
    EXPECT_FALSE(rig.engine->isRunning());
    EXPECT_FALSE(rig.engine->isRunning());
    EXPECT_LE(rig.msSince(before), 500);
}

TEST(UpgradeLogicWorker, StopWorkerDuringTheDownloadLetsTheTransferFinishButNothingIsStored)
{
    UpdateRig rig(slowDownload);
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    rig.sleepMs(3000);

    const auto before = rig.clock().now();
    rig.engine->stopWorker();
    EXPECT_EQ(rig.msSince(before), 500);
    EXPECT_TRUE(rig.engine->isRunning());

    const auto finalRequest = waitForFinalRequest(rig);
    sleepUntil(rig, finalRequest + std::chrono::seconds(10));
    EXPECT_EQ(rig.result.load(), Engine::resultRunning);
    EXPECT_FALSE(rig.engine->isRunning());
    // The interruption did not cut the transfer short.
    const auto steps = enginetest::stepsOf(rig.bus->wire());
    EXPECT_EQ(countOf(steps, Step::Kind::dnload), 170u);
    EXPECT_EQ(countOf(steps, Step::Kind::vendorWrite), 130u);
    EXPECT_EQ(countOf(steps, Step::Kind::abort), 0u);
    EXPECT_EQ(rig.bus->installedVersion(), 0x0060);
}

TEST(UpgradeLogicWorker, StopWorkerInTheFinalWaitEndsTheWorkerAtOnceWithoutAResult)
{
    UpdateRig rig("normal");
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    const auto finalRequest = waitForFinalRequest(rig);
    sleepUntil(rig, finalRequest + std::chrono::milliseconds(1000));

    rig.engine->stopWorker();
    EXPECT_FALSE(rig.engine->isRunning());
    // Ended well before its wait would have (how soon the waking worker runs is up to the system).
    EXPECT_LT(rig.clock().now(), finalRequest + std::chrono::milliseconds(5000));
    rig.sleepMs(10000);
    EXPECT_EQ(rig.result.load(), Engine::resultRunning);
}

TEST(UpgradeLogicWorker, AWorkerThatEndsWithinTheHalfSecondIsNotInterrupted)
{
    UpdateRig rig("normal");
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    const auto finalRequest = waitForFinalRequest(rig);
    sleepUntil(rig, finalRequest + std::chrono::milliseconds(4700));

    rig.engine->stopWorker();
    EXPECT_EQ(rig.result.load(), Engine::resultSuccess);
    EXPECT_EQ(rig.clock().now() - finalRequest, std::chrono::milliseconds(5000));
    EXPECT_FALSE(rig.engine->isRunning());
}

TEST(UpgradeLogicWorker, DestroyingTheEngineMidTransferStopsTheWorkerBeforeItsDeviceAndResultAreGone)
{
    UpdateRig rig(slowDownload);
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    // The caller's result is destroyed right after the engine, as the application shuts down.
    auto result = std::make_unique<std::atomic<int>>(99);
    ASSERT_TRUE(rig.engine->startUpgrade(*result));
    rig.sleepMs(3000);

    const auto before = rig.clock().now();
    rig.engine.reset();
    const auto destroyed = rig.clock().now();
    EXPECT_EQ(result->load(), Engine::resultRunning);
    result.reset();
    // Given up promptly: within the current wait, then ABORT and the final request.
    EXPECT_LE(destroyed - before, std::chrono::milliseconds(1000));

    const auto steps = enginetest::stepsOf(rig.bus->wire());
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2].kind, Step::Kind::abort);
    EXPECT_EQ(steps.back().kind, Step::Kind::finish);
    EXPECT_LT(countOf(steps, Step::Kind::dnload), 10u);
    EXPECT_EQ(countOf(steps, Step::Kind::vendorWrite), 0u);
    for (const auto& s : steps)
        EXPECT_LE(s.time, destroyed);

    // Nothing more reaches the device afterwards.
    rig.sleepMs(10000);
    EXPECT_EQ(rig.bus->wire().size(), steps.size());
}

TEST(UpgradeLogicWorker, DestroyingTheEngineInTheFinalWaitNeitherWaitsNorStores)
{
    UpdateRig rig("normal");
    rig.bringIntoDfuMode();
    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    const auto finalRequest = waitForFinalRequest(rig);
    sleepUntil(rig, finalRequest + std::chrono::milliseconds(2000));

    rig.engine.reset();
    EXPECT_LT(rig.clock().now(), finalRequest + std::chrono::milliseconds(5000));
    rig.sleepMs(10000);
    EXPECT_EQ(rig.result.load(), Engine::resultRunning);
}

}  // namespace
