// The process's default host: a scenario in VT_SIMULATED_DEVICE selects the simulated bus. The
// default is chosen once per process, so each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "os/usb/Driver.h"
#include "support/DriverCalls.h"
#include "support/UpdateSteps.h"

// LeakSanitizer's check on demand, where the build has it.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {
// Ends the child at once: the default host's threads run until the process ends.
[[noreturn]] void leave(bool ok) { std::_Exit(ok ? 0 : 1); }
}  // namespace

TEST(HostSelection, AScenarioInTheEnvironmentSelectsTheSimulatedBus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("VT_SIMULATED_DEVICE", "serial=FROM-ENV,version=0x0042", 1);
            const auto path = usbtest::dfuPath();
            usbtest::File file{path};
            std::fprintf(stderr, "%s %s %04x\n", usbtest::narrow(path).c_str(),
                         usbtest::serialOf(file.get()).c_str(), usbtest::bcdDeviceOf(file.get()));
            leave(true);
        },
        testing::ExitedWithCode(0), R"(pid_0b70&rev_0042&mi_01#sim-1#.* FROM-ENV 0042)");
}

TEST(HostSelection, AnUnreadableScenarioLeavesTheBusEmptyAndSaysWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("VT_SIMULATED_DEVICE", "normal,stall-at=nowhere", 1);
            leave(os::usb::listDeviceInterfaces(os::usb::interfaceClass::usbDevice).empty());
        },
        testing::ExitedWithCode(0),
        "VT_SIMULATED_DEVICE: scenario item \"stall-at=nowhere\" not understood: stall-at wants a request "
        "selector: <kind>:<n>, <kind>, <kind>:\\* or <n>; the simulated bus stays empty\n");
}

TEST(HostSelection, AnEmptyScenarioIsRefusedLikeAnUnreadableOneRatherThanSelectingTheHardware)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("VT_SIMULATED_DEVICE", "", 1);
            leave(os::usb::listDeviceInterfaces(os::usb::interfaceClass::usbDevice).empty());
        },
        testing::ExitedWithCode(0),
        "VT_SIMULATED_DEVICE: empty scenario \\(\"normal\" is the default device\\); the simulated bus stays "
        "empty");
}

TEST(HostSelection, TheHostMadeForTheEnvironmentIsNoLeak)
{
    if (__lsan_do_recoverable_leak_check == nullptr) {
        GTEST_SKIP() << "no leak checker in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("VT_SIMULATED_DEVICE", "normal", 1);
            {
                usbtest::File file{usbtest::dfuPath()};
                if (!file) {
                    leave(false);
                }
            }
            leave(__lsan_do_recoverable_leak_check() == 0);
        },
        testing::ExitedWithCode(0), "");
}
