// A process that ends while the module is still started (exit from inside the loop, say) destroys
// the module without its shut-down: the application, which reads the settings record as it stops
// the worker, must go before the record and the engine do.
#include <gtest/gtest.h>

#include <chrono>

#include "os/core/Clock.h"
#include "os/usb/SimulatedBus.h"
#include "vt/app/FirmwareUpdaterApp.h"
#include "vt/app/FirmwareUpdaterConfig.h"
#include "vt/app/HPQ7G3UpdaterAppModule.h"
#include "vt/app/UpdateWizardMainWidget.h"
#include "vt/firmware/Images.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/Init.h"
#include "vt/uia/Init.h"
#include "vt/vwl/Init.h"

namespace {

TEST(UpdaterModule, DestroyedWithoutItsShutDownItStopsTheApplicationWhileTheRecordIsThere)
{
    ::unsetenv("DISPLAY");
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    os::usb::SimulatedBus bus("normal");
    bus.expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
    std::shared_ptr<VT::VWL::Widget> held;
    int stopsSeen = 0;
    {
        VT::HPQ7G3UpdaterAppModule module;
        ASSERT_TRUE(module.start());
        auto* app = dynamic_cast<VT::FirmwareUpdaterApp*>(module.getApplication());
        ASSERT_NE(app, nullptr);
        held = app->getWizard()->self();
        VT::FirmwareUpdaterConfig* config = module.getConfig();
        ASSERT_NE(config, nullptr);
        // Still the engine's, but counted: called only while the record lives.
        VT::FirmwareUpdaterConfig::Action stop = config->stopWorker;
        config->stopWorker = [stop, &stopsSeen] {
            ++stopsSeen;
            stop();
        };
    }
    EXPECT_EQ(stopsSeen, 1) << "the application stopped the worker through the live record";
    EXPECT_EQ(held.use_count(), 1) << "the application and its window are gone with the module";
    // The libraries the module left started go before the simulated bus and the clock do: otherwise
    // the foundation's device watch turns to the hardware host while the process exits.
    held.reset();
    VT::VWL::shutdown();
    VT::UIA::shutdownUIA();
    VT::GP::shutdown();
    VT::GP::setDeviceChangeSource(nullptr);
}

}  // namespace
