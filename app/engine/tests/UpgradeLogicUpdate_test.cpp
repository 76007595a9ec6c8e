// A whole update of the simulated target: from normal mode through detach, DFU download, the two
// vendor writes and the final request to the device back in normal mode with the carried version.
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <gtest/gtest.h>

#include "os/usb/PlaceholderFirmware.h"
#include "support/UpdateRig.h"
#include "vt/firmware/Images.h"

namespace {

using enginetest::countOf;
using enginetest::find;
using enginetest::Step;
using enginetest::UpdateRig;
using Engine = VT::HPQ7G3UpdaterUpgradeLogic;

// The requests of the transfer, from the first block to the final request, in their exact order.
void expectWholeTransfer(const std::vector<Step>& steps)
{
    // Blocks 0-167 of 1024 bytes, block 168 of 256, the zero-length block 168; between two blocks
    // only status polls.
    std::size_t i = 0;
    std::vector<std::uint8_t> image;
    for (std::uint16_t block = 0; block <= 169; ++block) {
        ASSERT_LT(i, steps.size());
        ASSERT_EQ(steps[i].kind, Step::Kind::dnload) << "step " << i;
        EXPECT_EQ(steps[i].wValue, block < 169 ? block : 168);
        EXPECT_EQ(steps[i].wLength, block < 168 ? 1024 : block == 168 ? 256 : 0);
        image.insert(image.end(), steps[i].data.begin(), steps[i].data.end());
        ++i;
        if (block == 169)
            break;
        ASSERT_LT(i, steps.size());
        EXPECT_EQ(steps[i].kind, Step::Kind::getStatus);
        while (i < steps.size() && steps[i].kind == Step::Kind::getStatus)
            ++i;
    }
    const auto main = VT::Firmware::mainImage();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), main.begin(), main.end()));

    // The manifestation wait: state and status reads only.
    while (i < steps.size() &&
           (steps[i].kind == Step::Kind::getState || steps[i].kind == Step::Kind::getStatus))
        ++i;

    // 65 + 65 vendor transfers: pages 0-63 of 256 bytes and the empty page 64, to 0x1C then 0x1D.
    const auto secondary = VT::Firmware::secondaryImage();
    for (std::uint8_t request : {0x1C, 0x1D}) {
        std::vector<std::uint8_t> written;
        for (std::uint16_t page = 0; page <= 64; ++page, ++i) {
            ASSERT_LT(i, steps.size());
            ASSERT_EQ(steps[i].kind, Step::Kind::vendorWrite) << "step " << i;
            EXPECT_EQ(steps[i].bRequest, request);
            EXPECT_EQ(steps[i].wValue, page);
            EXPECT_EQ(steps[i].wLength, page < 64 ? 256 : 0);
            written.insert(written.end(), steps[i].data.begin(), steps[i].data.end());
        }
        EXPECT_TRUE(std::equal(written.begin(), written.end(), secondary.begin(), secondary.end()));
    }

    // The final request ends it.
    ASSERT_EQ(i + 1, steps.size());
    EXPECT_EQ(steps[i].kind, Step::Kind::finish);
    EXPECT_EQ(countOf(steps, Step::Kind::abort), 0u);
}

void runWholeUpdate(UpdateRig& rig)
{
    VT::VHL2::USBDeviceInfo info;
    std::string installed, available;
    bool updateAvailable = false;

    ASSERT_TRUE(rig.engine->rescan());
    rig.engine->getVersions(info, installed, available, updateAvailable);
    EXPECT_EQ(installed, "0.5.9");
    EXPECT_EQ(available, "0.6.0");
    EXPECT_TRUE(updateAvailable);

    const auto detachAt = rig.clock().now();
    ASSERT_TRUE(rig.engine->enterDfuMode());
    EXPECT_GE(rig.msSince(detachAt), 5000);
    EXPECT_EQ(rig.engine->device().mode(), 2);
    EXPECT_EQ(rig.engine->device().info().productId, 0x0B72);
    EXPECT_EQ(rig.engine->device().info().serialNumber, info.serialNumber);

    rig.bus->clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    EXPECT_EQ(rig.result.load(), 0);
    EXPECT_EQ(rig.waitForResult(), Engine::resultSuccess);

    const auto steps = enginetest::stepsOf(rig.bus->wire());
    expectWholeTransfer(steps);
    ASSERT_FALSE(steps.empty());
    // Stored after the 5-second pause that follows the final request, and not much later: on
    // virtual time within a poll or so; on the real clock, where a loaded machine wakes the poller
    // late, still well short of a second pause.
    const auto sinceFinish = rig.resultSeenAt() - steps.back().time;
    const auto slack = rig.virtualClock ? std::chrono::milliseconds(200) : std::chrono::milliseconds(4000);
    EXPECT_GE(sinceFinish, std::chrono::milliseconds(5000));
    EXPECT_LT(sinceFinish, std::chrono::milliseconds(5000) + slack);
    EXPECT_FALSE(rig.engine->device().isOpen());
    EXPECT_FALSE(rig.engine->isRunning());

    // The device is back in normal mode with the carried version, as the wizard checks it.
    EXPECT_EQ(rig.bus->installedVersion(), 0x0060);
    EXPECT_EQ(rig.bus->revision(0), 6);
    EXPECT_EQ(rig.bus->revision(1), 6);
    ASSERT_TRUE(rig.engine->rescan());
    rig.engine->getVersions(info, installed, available, updateAvailable);
    EXPECT_EQ(info.productId, 0x0B70);
    EXPECT_EQ(installed, "0.6.0");
    EXPECT_EQ(installed, available);
    EXPECT_FALSE(updateAvailable);
}

TEST(UpgradeLogicUpdate, AWholeUpdateSendsTheExactSequenceAndStoresSuccess)
{
    UpdateRig rig("normal");
    runWholeUpdate(rig);
}

TEST(UpgradeLogicUpdate, AWholeUpdateRunsOnTheRealClock)
{
    UpdateRig rig("normal", true);
    runWholeUpdate(rig);
}

TEST(UpgradeLogicUpdate, ThePlatformLearnsWhetherTheImagesAreStandInsWhereTheProgramIsPutTogether)
{
    // Only then does the hardware host refuse to write stand-in images to a real device.
    os::usb::declarePlaceholderFirmware(!VT::Firmware::isPlaceholder());
    UpdateRig rig("normal");
    EXPECT_EQ(os::usb::placeholderFirmwareDeclared(), VT::Firmware::isPlaceholder());
    // The engine reaches the platform through its device layer only: making one changes nothing.
    os::usb::declarePlaceholderFirmware(!VT::Firmware::isPlaceholder());
    Engine engine;
    EXPECT_EQ(os::usb::placeholderFirmwareDeclared(), !VT::Firmware::isPlaceholder());
    os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
}

}  // namespace
