// A build that carries placeholder images never writes them to hardware: through the hardware
// host (libusb on a kernel emulated by umockdev) the first block is refused with its log line, the
// update fails, and the device keeps its firmware.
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
using enginetest::Step;
using Engine = VT::HPQ7G3UpdaterUpgradeLogic;
using namespace std::chrono_literals;

TEST(UpgradeLogicHardwarePlaceholders, AreRefusedWithTheirLogLineAndTheDeviceKeepsItsFirmware)
{
    if (!VT::Firmware::isPlaceholder())
        GTEST_SKIP() << "built with real firmware";
    usbtest::KernelTestbed testbed("reenum-delay=300");
    os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
    std::atomic<int> result{99};
    {
        Engine engine;
        ASSERT_TRUE(engine.rescan());
        ASSERT_TRUE(engine.enterDfuMode());
        testing::internal::CaptureStderr();
        ASSERT_TRUE(engine.startUpgrade(result));
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (result.load() == Engine::resultRunning && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(40ms);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result.load(), Engine::resultTransferFailed);
        EXPECT_NE(said.find("vt-usb: refusing to write firmware to the device at 1-4.2: this build carries "
                            "placeholder images, not the real firmware"),
                  std::string::npos)
            << said;
    }
    // No firmware data reached the device: no block with data, no vendor write.
    const auto steps = enginetest::stepsOf(testbed.bus().wire());
    for (const auto& s : steps)
        EXPECT_FALSE((s.kind == Step::Kind::dnload && s.wLength > 0) || s.kind == Step::Kind::vendorWrite);
    EXPECT_EQ(countOf(steps, Step::Kind::dnload), 0u);
    EXPECT_EQ(testbed.bus().installedVersion(), 0x0059);
}

}  // namespace
