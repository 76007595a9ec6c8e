// The hardware host (libusb and libudev, unmodified) on an emulated kernel: the device's sysfs
// entry, udev database and uevents come from umockdev, its usbdevfs node is answered by the
// simulated target. Real clock throughout.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "os/core/Error.h"
#include "os/core/Event.h"
#include "os/core/Overlapped.h"
#include "os/core/Thread.h"
#include "os/usb/Driver.h"
#include "os/usb/SimulatedBus.h"
#include "support/DriverCalls.h"
#include "support/UpdateSteps.h"
#include "testbed/KernelTestbed.h"

using namespace std::chrono_literals;
using os::usb::InterfaceChange;
using usbtest::KernelTestbed;
namespace ic = os::usb::interfaceClass;
namespace code = usbtest::code;

namespace {
struct Collector {
    std::mutex m;
    std::vector<InterfaceChange> changes;
    int id = 0;

    Collector()
    {
        id = os::usb::subscribeInterfaceChanges([this](const InterfaceChange& c) {
            std::lock_guard<std::mutex> g(m);
            changes.push_back(c);
        });
    }
    ~Collector() { os::usb::unsubscribeInterfaceChanges(id); }
    std::vector<InterfaceChange> await(std::size_t n, std::chrono::milliseconds limit = 5s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            {
                std::lock_guard<std::mutex> g(m);
                if (changes.size() >= n || std::chrono::steady_clock::now() > end) {
                    return changes;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
    }
};

std::size_t controlRecords(const os::usb::SimulatedBus& bus) { return bus.wire().size(); }

std::size_t entriesOf(const char* dir)
{
    std::size_t n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (::readdir(d) != nullptr) {
            ++n;
        }
        ::closedir(d);
    }
    return n;
}
}  // namespace

TEST(LibusbHost, ListsTheHubsAndTheDeviceWithItsPortIdsReleaseAndSerial)
{
    KernelTestbed testbed;
    EXPECT_EQ(usbtest::paths(ic::usbDevice),
              (std::vector<std::string>{
                  "\\\\?\\usb#vid_0424&pid_2514&rev_0bb3#1-4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                  "\\\\?\\usb#vid_1d6b&pid_0002&rev_0601#usb1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                  "\\\\?\\usb#vid_5e1d&pid_0b70&rev_0059#1-4.2#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
              }));
    EXPECT_EQ(
        usbtest::paths(ic::dfuDriver),
        (std::vector<std::string>{
            "\\\\?\\usb#vid_5e1d&pid_0b70&rev_0059&mi_01#1-4.2#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61}"}));
    EXPECT_EQ(usbtest::paths(ic::hid).size(), 1u);
    // Listing reads sysfs only: nothing has gone over the wire yet.
    EXPECT_EQ(controlRecords(testbed.bus()), 0u);

    usbtest::File file{ic::dfuDriver};
    ASSERT_TRUE(file) << file.openError();
    EXPECT_EQ(usbtest::serialOf(file.get()), "PQ7G3-000417");
    EXPECT_EQ(usbtest::bcdDeviceOf(file.get()), 0x0059);
    EXPECT_EQ(usbtest::revisionOf(file.get(), 1), 5);
    EXPECT_GT(testbed.submittedUrbs(), 0u);
    EXPECT_EQ(testbed.submittedUrbs(), controlRecords(testbed.bus()));
}

TEST(LibusbHost, IsRefusedTheNodeWhenItsPermissionsForbidAndOpensItWhenTheyAllow)
{
    KernelTestbed testbed;
    // As for a user the udev rule does not cover: the node is not theirs to open. (First: an open
    // handle of the device would be shared rather than the node opened again.)
    testbed.setNodeMode(0);
    testing::internal::CaptureStderr();
    std::uint32_t error = 0;
    {
        usbtest::PermissionBitsEnforced asUser;
        usbtest::File file{ic::dfuDriver};
        EXPECT_FALSE(file);
        error = file.openError();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, os::error::accessDenied);
    EXPECT_NE(said.find("cannot open USB device 1-4.2 (5e1d:0b70): permission denied; install "
                        "udev/70-vt-firmware-updater.rules"),
              std::string::npos)
        << said;
    EXPECT_EQ(testbed.submittedUrbs(), 0u);

    testbed.setNodeMode(0660);
    usbtest::PermissionBitsEnforced asUser;
    usbtest::File file{ic::dfuDriver};
    ASSERT_TRUE(file) << file.openError();
    EXPECT_EQ(usbtest::revisionOf(file.get(), 1), 5);
    EXPECT_EQ(testbed.submittedUrbs(), 1u);
}

TEST(LibusbHost, DetachDropOffAndReEnumerationArriveAsUdevRemoveAndAddEvents)
{
    KernelTestbed testbed("detach-delay=50,reenum-delay=300");
    const std::string firstNode = testbed.devnode();
    Collector sink;
    {
        usbtest::File file{ic::dfuDriver};
        ASSERT_TRUE(file);
        EXPECT_TRUE(usbtest::call(file.get(), code::dfuDetach).ok);
        // The device drops off and comes back in update mode.
        const auto changes = sink.await(6);
        ASSERT_EQ(changes.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            const std::string path = usbtest::narrow(changes[i].path);
            EXPECT_EQ(changes[i].arrived, i >= 4) << path;
            EXPECT_NE(path.find(i < 4 ? "pid_0b70" : "pid_0b72"), std::string::npos) << path;
            EXPECT_NE(path.find("#1-4.2#"), std::string::npos) << path;
        }
        // The old enumeration's handle is stale.
        EXPECT_EQ(usbtest::call(file.get(), code::dfuGetState, {}, 1).error, os::error::deviceNotConnected);
    }
    EXPECT_EQ(testbed.enumerations(), 2);
    EXPECT_NE(testbed.devnode(), firstNode);

    // libusb found the new node by the add event: the device answers in update mode.
    EXPECT_EQ(
        usbtest::paths(ic::dfuDriver),
        (std::vector<std::string>{
            "\\\\?\\usb#vid_5e1d&pid_0b72&rev_0059&mi_00#1-4.2#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61}"}));
    usbtest::File dfu{ic::dfuDriver};
    ASSERT_TRUE(dfu);
    const auto state = usbtest::call(dfu.get(), code::dfuGetState, {}, 1);
    ASSERT_TRUE(state.ok);
    EXPECT_EQ(state.output[0], 2);  // dfuIDLE

    // Unplugged, the device leaves with a remove event for each of its two interface paths.
    testbed.bus().unplug();
    const auto after = sink.await(8);
    ASSERT_EQ(after.size(), 8u);
    EXPECT_FALSE(after[6].arrived);
    EXPECT_FALSE(after[7].arrived);
    EXPECT_TRUE(testbed.waitFor(false, 1s));
    EXPECT_TRUE(usbtest::paths(ic::dfuDriver).empty());
    EXPECT_EQ(usbtest::call(dfu.get(), code::dfuGetState, {}, 1).error, os::error::deviceNotConnected);
}

TEST(LibusbHost, ARequestCompletingAfterItsFileClosedReleasesTheHandleAndTheHostGoesOn)
{
    // The answer comes 300 ms late, whatever the cancel: by then the file is closed, and the
    // completion holds the device handle's last reference.
    KernelTestbed testbed("pending-at=revision:0/300");
    std::array<std::uint8_t, 2> out{0xCC, 0xCC};
    {
        usbtest::File file{ic::dfuDriver};
        ASSERT_TRUE(file);
        os::Event done(os::Event::Reset::manual);
        os::Overlapped record;
        record.event = &done;
        const auto in = usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2);
        EXPECT_FALSE(os::usb::deviceIoControl(file.get(), code::controlTransfer, in.data(),
                                              static_cast<std::uint32_t>(in.size()), out.data(), 2, nullptr,
                                              &record));
        EXPECT_EQ(os::lastError(), os::error::ioPending);
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(testbed.discardedUrbs(), 1u);
    EXPECT_EQ(out[0], 0xCC);

    // The host still opens and answers; bounded, so that a stuck host fails rather than hangs.
    auto reopened = std::async(std::launch::async, [] {
        usbtest::File file{ic::dfuDriver};
        return file ? usbtest::revisionOf(file.get(), 0) : -2;
    });
    ASSERT_EQ(reopened.wait_for(5s), std::future_status::ready) << "the host's event thread is stuck";
    EXPECT_EQ(reopened.get(), 5);
}

TEST(LibusbHost, AnInterfaceHeldByAnotherProgramIsReportedAsBusyUntilItIsLetGo)
{
    KernelTestbed testbed;
    // Another program has the device's node open and the DFU interface claimed.
    const int other = ::open(testbed.devnode().c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    unsigned dfuInterface = 1;
    ASSERT_EQ(::ioctl(other, USBDEVFS_CLAIMINTERFACE, &dfuInterface), 0);

    usbtest::File file{ic::dfuDriver};
    ASSERT_TRUE(file) << file.openError();
    testing::internal::CaptureStderr();
    const auto refused = usbtest::call(file.get(), code::dfuGetState, {}, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, os::error::busy);
    EXPECT_NE(said.find("cannot claim interface 1 of the USB device at 1-4.2: LIBUSB_ERROR_BUSY (held by "
                        "another program or a kernel driver)"),
              std::string::npos)
        << said;

    // Let go, the interface is claimed on the next request.
    ASSERT_EQ(::ioctl(other, USBDEVFS_RELEASEINTERFACE, &dfuInterface), 0);
    ::close(other);
    const auto state = usbtest::call(file.get(), code::dfuGetState, {}, 1);
    ASSERT_TRUE(state.ok) << state.error;
    EXPECT_EQ(state.output[0], 0);  // appIDLE
}

TEST(LibusbHost, AStallAndAShortReplyReachTheCallerAsTheDriverReportsThem)
{
    KernelTestbed testbed("stall-at=revision:0,short-at=revision:1/1");
    usbtest::File file{ic::dfuDriver};
    ASSERT_TRUE(file) << file.openError();
    const auto in = usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2);
    const auto stalled = usbtest::call(file.get(), code::controlTransfer, in, 2);
    EXPECT_FALSE(stalled.ok);
    EXPECT_EQ(stalled.error, os::error::genFailure);
    const auto cut = usbtest::call(file.get(), code::controlTransfer, in, 2);
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.bytes, 1u);
    // The device goes on answering after its stall.
    EXPECT_EQ(usbtest::revisionOf(file.get(), 0), 5);
}

TEST(LibusbHost, OpeningAndClosingTheDeviceAgainAndAgainKeepsNoDescriptorOrThread)
{
    KernelTestbed testbed;
    const auto cycle = [] {
        usbtest::File file{ic::dfuDriver};
        ASSERT_TRUE(file) << file.openError();
        EXPECT_EQ(usbtest::revisionOf(file.get(), 0), 5);
        EXPECT_TRUE(usbtest::call(file.get(), code::dfuGetState, {}, 1).ok);
    };
    // The host's threads start with the first open.
    cycle();
    std::this_thread::sleep_for(100ms);
    const std::size_t descriptors = entriesOf("/proc/self/fd");
    const std::size_t threads = entriesOf("/proc/self/task");
    for (int i = 0; i < 30; ++i) {
        cycle();
    }
    // The last handle is closed on the host's own thread, after the last completion.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(entriesOf("/proc/self/fd"), descriptors);
    EXPECT_EQ(entriesOf("/proc/self/task"), threads);
}
