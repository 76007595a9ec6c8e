#include "vt/app/HPQ7G3UpdaterAppModule.h"

#include <boost/bind/bind.hpp>

#include "os/usb/PlaceholderFirmware.h"
#include "vt/app/FirmwareUpdaterApp.h"
#include "vt/app/FirmwareUpdaterConfig.h"
#include "vt/app/UpdaterTexts.h"
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"
#include "vt/firmware/Images.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/Init.h"
#include "vt/uia/Init.h"
#include "vt/usb/USBDeviceChangeSource.h"
#include "vt/vwl/Init.h"

namespace VT {

HPQ7G3UpdaterAppModule::HPQ7G3UpdaterAppModule() = default;

HPQ7G3UpdaterAppModule::~HPQ7G3UpdaterAppModule()
{
    // Without a shut-down first (the process ended inside the loop) the application is still
    // attached: it stops the worker through the record and the engine, so it goes before them.
    releaseApplication();
    config.reset();
    engine.reset();
}

GP::DeviceChangeSource& HPQ7G3UpdaterAppModule::deviceChangeSource() { return VHL2::usbDeviceChangeSource(); }

bool HPQ7G3UpdaterAppModule::initialize()
{
    // Where the program is put together: the foundation hears of device changes from the USB layer,
    // and the platform learns whether the carried images are stand-ins that hardware must not get.
    GP::setDeviceChangeSource(&deviceChangeSource());
    os::usb::declarePlaceholderFirmware(Firmware::isPlaceholder());

    // A library that did not start has released what it had: running on would use it all the same.
    if (!GP::init(GP::makeApplicationCode("PQ73"), UpdaterTexts::applicationTitle, 0x2030000, 0xF0001)) {
        return false;
    }
    if (!UIA::initUIA(0x4010000, 0xF0001)) {
        return false;
    }
    if (!VWL::init()) {
        return false;
    }
    VWL::setSkinFolderEnabled(true);

    engine = std::make_unique<HPQ7G3UpdaterUpgradeLogic>();
    HPQ7G3UpdaterUpgradeLogic* e = engine.get();
    using boost::placeholders::_1;
    using boost::placeholders::_2;
    using boost::placeholders::_3;
    using boost::placeholders::_4;
    config = std::make_unique<FirmwareUpdaterConfig>(
        UpdaterTexts::deviceName, UpdaterTexts::productPicture, UpdaterTexts::productCode,
        UpdaterTexts::updaterName, UpdaterTexts::applicationTitle, UpdaterTexts::legalNotice,
        UpdaterTexts::updaterVersion, UpdaterTexts::contributors[0], UpdaterTexts::contributors[1],
        UpdaterTexts::contributors[2], UpdaterTexts::contributors[3], UpdaterTexts::contributors[4],
        UpdaterTexts::instanceId, boost::bind(&HPQ7G3UpdaterUpgradeLogic::rescan, e),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::enterDfuMode, e),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::isInDfuMode, e),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::startUpgrade, e, _1),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::getVersions, e, _1, _2, _3, _4),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::isRunning, e),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::windowHook, e, _1),
        boost::bind(&HPQ7G3UpdaterUpgradeLogic::stopWorker, e));

    return setApplication(new FirmwareUpdaterApp(config.get()));
}

void HPQ7G3UpdaterAppModule::shutdown(bool)
{
    // The application has told a worker that still runs to store nothing into the wizard it takes
    // along (FirmwareUpdaterApp::shutdown).
    releaseApplication();
    config.reset();
    // Waits for a worker that still runs, which then leaves the device alone.
    engine.reset();
    VWL::shutdown();
    UIA::shutdownUIA();
    GP::shutdown();
    GP::setDeviceChangeSource(nullptr);
}

}  // namespace VT
