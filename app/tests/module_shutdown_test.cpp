// The module on the simulated device and a virtual clock: it starts every library, finds the device
// at once, and after the loop ended during an update without the quit question (as when the display
// goes) it stops everything in reverse, the worker storing nothing into the wizard that goes.
#include <gtest/gtest.h>

#include <chrono>

#include "os/core/Clock.h"
#include "os/usb/SimulatedBus.h"
#include "vt/app/FirmwareUpdaterApp.h"
#include "vt/app/FirmwareUpdaterConfig.h"
#include "vt/app/HPQ7G3UpdaterAppModule.h"
#include "vt/app/UpdateWizardMainWidget.h"
#include "vt/firmware/Images.h"
#include "vt/gp/Init.h"
#include "vt/uia/Window.h"
#include "vt/vwl/Init.h"

namespace {

using namespace std::chrono_literals;

TEST(UpdaterModule, AnUpdateCutShortByTheEndOfTheLoopLeavesNothingBehind)
{
    ::unsetenv("DISPLAY");
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    os::usb::SimulatedBus bus("normal");
    bus.expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
    VT::HPQ7G3UpdaterAppModule module;

    ASSERT_TRUE(module.start());
    EXPECT_TRUE(VT::GP::isInitialised());
    EXPECT_TRUE(VT::VWL::isInitialised());
    ASSERT_NE(module.getConfig(), nullptr);
    EXPECT_EQ(module.getConfig()->windowTitle, "HPQ7G3 Updater");
    // The program's version block replaces the supplied version text.
    EXPECT_EQ(module.getConfig()->updaterVersion, VT_UPDATER_FILE_VERSION);
    auto* app = dynamic_cast<VT::FirmwareUpdaterApp*>(module.getApplication());
    ASSERT_NE(app, nullptr);
    VT::UpdateWizardMainWidget* wizard = app->getWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->getState(), VT::UpdateWizardMainWidget::UpdateAvailable) << "found at the first scan";

    wizard->advance();
    ASSERT_EQ(wizard->getState(), VT::UpdateWizardMainWidget::Updating);
    // Until the transfer is over (the device is reset) and the worker waits its last five seconds.
    auto resetSent = [&] {
        for (const auto& r : bus.record()) {
            if (r.kind == os::usb::WireRecord::Kind::reset) {
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < 100000 && !resetSent(); ++i) {
        clock.sleepFor(10ms);
    }
    ASSERT_TRUE(resetSent());
    ASSERT_EQ(wizard->getResult().load(), 0) << "the worker is still in its final wait";

    // Held here, the wizard outlives the application: a store into it after the application went
    // shows, where it would otherwise land in freed memory.
    const std::shared_ptr<VT::VWL::Widget> held = wizard->self();
    module.shutdown(true);
    EXPECT_EQ(held.use_count(), 1) << "only the test holds the wizard now";
    EXPECT_EQ(wizard->getResult().load(), 0) << "the worker stored its result after the application was gone";
    EXPECT_EQ(module.getApplication(), nullptr);
    EXPECT_EQ(module.getConfig(), nullptr);
    EXPECT_EQ(module.getEngine(), nullptr);
    EXPECT_FALSE(VT::VWL::isInitialised());
    EXPECT_FALSE(VT::GP::isInitialised());
    EXPECT_EQ(bus.installedVersion(), 0x0060) << "the transfer itself was complete";
}

}  // namespace
