// The whole update through the hardware host: libusb and libudev, unmodified, on a kernel emulated
// by umockdev whose usbdevfs node the simulated target answers. The program carries test images
// of the real sizes, never the placeholders. Real clock: the update takes its prescribed waits.
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "os/usb/PlaceholderFirmware.h"
#include "support/UpdateRig.h"
#include "testbed/KernelTestbed.h"
#include "vt/firmware/Images.h"

namespace {

using enginetest::countOf;
using enginetest::find;
using enginetest::Step;
using Engine = VT::HPQ7G3UpdaterUpgradeLogic;
using namespace std::chrono_literals;

struct HardwareRig {
    explicit HardwareRig(std::string_view scenario) : testbed(scenario)
    {
        os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
        testbed.bus().expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
        engine = std::make_unique<Engine>();
    }

    int waitForResult(std::chrono::seconds limit = 120s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (result.load() == Engine::resultRunning && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(40ms);
        return result.load();
    }

    std::size_t controlTransfers() const
    {
        std::size_t n = 0;
        for (const auto& r : testbed.bus().wire())
            n += r.kind == os::usb::WireRecord::Kind::control ? 1 : 0;
        return n;
    }

    // Destroyed in reverse: the engine (which awaits its worker), its result, then the testbed.
    usbtest::KernelTestbed testbed;
    std::atomic<int> result{99};
    std::unique_ptr<Engine> engine;
};

TEST(UpgradeLogicHardware, AWholeUpdateOfTestImagesGoesThroughLibusbAndTheDeviceComesBackUpdated)
{
    ASSERT_FALSE(VT::Firmware::isPlaceholder()) << "the test images are not linked in";
    HardwareRig rig("reenum-delay=300");
    ASSERT_TRUE(rig.engine->rescan());
    VT::VHL2::USBDeviceInfo info;
    std::string installed, available;
    bool updateAvailable = false;
    rig.engine->getVersions(info, installed, available, updateAvailable);
    EXPECT_EQ(installed, "0.5.9");
    EXPECT_TRUE(updateAvailable);
    ASSERT_TRUE(rig.engine->enterDfuMode());
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    EXPECT_EQ(rig.waitForResult(), Engine::resultSuccess);

    auto& bus = rig.testbed.bus();
    EXPECT_EQ(bus.receivedMainImage(),
              std::vector<std::uint8_t>(VT::Firmware::mainImage().begin(), VT::Firmware::mainImage().end()));
    EXPECT_EQ(bus.installedVersion(), 0x0060);
    EXPECT_EQ(bus.revision(0), 6);
    EXPECT_EQ(bus.revision(1), 6);
    const auto steps = enginetest::stepsOf(bus.wire());
    EXPECT_EQ(countOf(steps, Step::Kind::dnload), 170u);
    EXPECT_EQ(countOf(steps, Step::Kind::vendorWrite), 130u);
    EXPECT_EQ(countOf(steps, Step::Kind::abort), 0u);
    // Every request went over a usbdevfs node, and so did the final reset: normal mode, update mode,
    // and normal mode again, each a new enumeration.
    EXPECT_EQ(rig.testbed.submittedUrbs(), rig.controlTransfers());
    EXPECT_EQ(rig.testbed.resets(), countOf(steps, Step::Kind::finish));
    EXPECT_EQ(rig.testbed.enumerations(), 3);

    // The updated device is found again with the carried version.
    ASSERT_TRUE(rig.testbed.waitFor(true, 5s));
    ASSERT_TRUE(rig.engine->rescan());
    rig.engine->getVersions(info, installed, available, updateAvailable);
    EXPECT_EQ(installed, "0.6.0");
    EXPECT_FALSE(updateAvailable);
}

TEST(UpgradeLogicHardware, AnUnplugInTheMiddleOfTheDownloadEndsInTheTransferFailure)
{
    HardwareRig rig("reenum-delay=300,unplug-at=dnload:40");
    ASSERT_TRUE(rig.engine->rescan());
    ASSERT_TRUE(rig.engine->enterDfuMode());
    rig.testbed.bus().clearRecord();
    ASSERT_TRUE(rig.engine->startUpgrade(rig.result));
    EXPECT_EQ(rig.waitForResult(), Engine::resultTransferFailed);

    // The device left the testbed at the 41st block, and nothing the engine sent after it arrived.
    EXPECT_TRUE(rig.testbed.waitFor(false, 1s));
    EXPECT_FALSE(rig.testbed.bus().present());
    const auto steps = enginetest::stepsOf(rig.testbed.bus().wire());
    EXPECT_EQ(countOf(steps, Step::Kind::dnload), 41u);
    const auto unplugged = find(steps, Step::Kind::dnload, 0);
    std::size_t i = *unplugged;
    while (i < steps.size() && !(steps[i].kind == Step::Kind::dnload && steps[i].wValue == 40))
        ++i;
    ASSERT_LT(i, steps.size());
    for (; i < steps.size(); ++i)
        EXPECT_FALSE(steps[i].ok) << "step " << i;
    EXPECT_EQ(rig.testbed.bus().installedVersion(), 0x0059);
    EXPECT_FALSE(rig.engine->rescan());
}

}  // namespace
