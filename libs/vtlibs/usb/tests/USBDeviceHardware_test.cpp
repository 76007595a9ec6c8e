// A request the device leaves unanswered, through the hardware host (libusb on a kernel emulated
// by umockdev): the USB layer gives it up after its time-out with 258, libusb unlinks the URB, and
// the answer that comes late touches nothing of the caller's. Real clock.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "os/core/Error.h"
#include "support/SimulatedDevice.h"
#include "testbed/KernelTestbed.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/USBDevice.h"

namespace VT::VHL2 {
namespace {

using namespace std::chrono_literals;
using Kind = os::usb::WireRecord::Kind;

USBControlRequest revisionRead(void* data, std::uint16_t index)
{
    USBControlRequest r;
    r.bmRequestType = 0xC0;
    r.bRequest = 0xB3;
    r.wIndex = static_cast<std::uint16_t>(0x1C + index);
    r.wLength = 2;
    r.data = data;
    return r;
}

std::size_t recordsOf(const os::usb::SimulatedBus& bus, Kind kind)
{
    std::size_t n = 0;
    for (const auto& r : bus.record())
        n += r.kind == kind ? 1 : 0;
    return n;
}

TEST(USBDeviceHardware, APendingRequestIsCancelledAfterItsTimeOutWith258AndItsLateAnswerTouchesNothing)
{
    usbtest::KernelTestbed testbed("pending-at=revision:0/1500");
    USBDevice device;
    ASSERT_TRUE(device.open({testing::firstPath(targetDfuInterface)}));

    std::array<std::uint8_t, 2> canary{0xCC, 0xCC};
    auto first = revisionRead(canary.data(), 0);
    first.transferred = 5;
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(device.controlTransfer(first), os::error::waitTimeout);
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(waited, 500ms);
    EXPECT_LT(waited, 1400ms);
    EXPECT_EQ(first.transferred, 0u);
    // libusb asked the kernel to unlink the URB; the device saw the cancel but answers anyway.
    EXPECT_EQ(testbed.discardedUrbs(), 1u);
    EXPECT_EQ(recordsOf(testbed.bus(), Kind::cancel), 1u);

    // The device goes on answering while the first answer is still owed.
    std::array<std::uint8_t, 2> second{};
    auto next = revisionRead(second.data(), 1);
    EXPECT_EQ(device.controlTransfer(next), 0u);
    EXPECT_EQ(next.transferred, 2u);
    EXPECT_EQ(second[0] | (second[1] << 8), 5);

    std::this_thread::sleep_until(sent + 2000ms);
    EXPECT_EQ(recordsOf(testbed.bus(), Kind::lateCompletion), 1u);
    EXPECT_EQ(canary[0], 0xCC);
    EXPECT_EQ(canary[1], 0xCC);
    EXPECT_EQ(first.transferred, 0u);
}

}  // namespace
}  // namespace VT::VHL2
