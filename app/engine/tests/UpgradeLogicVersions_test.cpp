// Finding the device in normal mode, and the versions the wizard shows: the installed release with
// a revision suffix when the release matches but the revision words do not, against the carried one.
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <gtest/gtest.h>

#include "support/UpdateRig.h"

namespace {

using enginetest::UpdateRig;

struct VersionCase {
    const char* scenario;
    const char* installed;
    const char* available;
    bool updateAvailable;
};

TEST(UpgradeLogicVersions, InstalledAndAvailableVersionsAndWhetherAnUpdateIsOffered)
{
    const VersionCase cases[] = {
        {"version=0x0060,revisions=6/6", "0.6.0", "0.6.0", false},
        {"version=0x0060,revisions=6/5", "0.6.0 / 5", "0.6.0 / 6", true},
        {"version=0x0060,revisions=5/6", "0.6.0 / 5", "0.6.0 / 6", true},
        {"version=0x0060,revisions=6/6,error-at=revision", "0.6.0 / 0", "0.6.0 / 6", true},
        // A second word that cannot be read is taken to be the first.
        {"version=0x0060,revisions=6/6,error-at=revision:1", "0.6.0", "0.6.0", false},
        {"version=0x0060,revisions=6/6,short-at=revision:1/1", "0.6.0", "0.6.0", false},
        {"version=0x0060,revisions=5/6,error-at=revision:1", "0.6.0 / 5", "0.6.0 / 6", true},
        {"version=0x0060,revisions=6/6,error-at=revision:0", "0.6.0 / 0", "0.6.0 / 6", true},
        {"version=0x0060,revisions=0x1a/0x1a", "0.6.0 / 1a", "0.6.0 / 6", false},
        {"version=0x0061,revisions=5/5", "0.6.1", "0.6.0", false},
        {"version=0x0059,revisions=6/6", "0.5.9", "0.6.0", true},
        {"version=0x0123", "1.2.3", "0.6.0", false},
        {"version=0x1023", "16.2.3", "0.6.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        UpdateRig rig(c.scenario);
        ASSERT_TRUE(rig.engine->rescan());
        VT::VHL2::USBDeviceInfo info;
        std::string installed = "as passed", available = "as passed";
        bool updateAvailable = !c.updateAvailable;
        rig.engine->getVersions(info, installed, available, updateAvailable);
        EXPECT_EQ(installed, c.installed);
        EXPECT_EQ(available, c.available);
        EXPECT_EQ(updateAvailable, c.updateAvailable);
        EXPECT_EQ(info.vendorId, 0x5E1D);
        EXPECT_EQ(info.productId, 0x0B70);
        EXPECT_EQ(info.serialNumber, "PQ7G3-000417");
    }
}

TEST(UpgradeLogicVersions, WithoutADeviceOnlyTheAvailableVersionAndTheReleaseNumberAreSet)
{
    UpdateRig rig("unplugged");
    EXPECT_FALSE(rig.engine->rescan());
    VT::VHL2::USBDeviceInfo info;
    info.vendorId = 0x1234;
    info.bcdDevice = 0x0099;
    info.serialNumber = "kept";
    std::string installed = "as passed", available;
    bool updateAvailable = true;
    rig.engine->getVersions(info, installed, available, updateAvailable);
    EXPECT_EQ(available, "0.6.0");
    EXPECT_EQ(installed, "as passed");
    EXPECT_FALSE(updateAvailable);
    EXPECT_EQ(info.bcdDevice, 0);
    EXPECT_EQ(info.vendorId, 0x1234);
    EXPECT_EQ(info.serialNumber, "kept");
}

TEST(UpgradeLogicVersions, RescanAcceptsOnlyTheDeviceInNormalMode)
{
    UpdateRig inDfuMode("mode=dfu");
    EXPECT_FALSE(inDfuMode.engine->rescan());
    EXPECT_FALSE(inDfuMode.engine->device().isOpen());

    UpdateRig normal("normal");
    EXPECT_TRUE(normal.engine->rescan());
    EXPECT_EQ(normal.engine->device().mode(), 1);
    EXPECT_EQ(normal.engine->device().info().productId, 0x0B70);
}

TEST(UpgradeLogicVersions, RescanOfAnOpenDeviceReopensItOnTheInterfaceFoundNow)
{
    UpdateRig rig("normal");
    ASSERT_TRUE(rig.engine->rescan());
    // A power cycle: the interface the engine holds is stale, the device enumerates anew.
    rig.bus->unplug();
    rig.bus->plug();
    VT::VHL2::USBDeviceInfo info;
    std::string installed, available;
    bool updateAvailable = false;
    ASSERT_TRUE(rig.engine->rescan());
    rig.bus->clearRecord();
    rig.engine->getVersions(info, installed, available, updateAvailable);
    // The revision reads reach the device: no stale handle is left in use.
    const auto steps = enginetest::stepsOf(rig.bus->wire());
    ASSERT_EQ(enginetest::countOf(steps, enginetest::Step::Kind::revisionRead), 2u);
    for (const auto& s : steps)
        EXPECT_TRUE(s.ok);
    EXPECT_EQ(installed, "0.5.9");
}

}  // namespace
