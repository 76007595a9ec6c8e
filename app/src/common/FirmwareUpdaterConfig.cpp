#include "vt/app/FirmwareUpdaterConfig.h"

#include "vt/uia/AppModule.h"

namespace VT {

FirmwareUpdaterConfig::FirmwareUpdaterConfig(
    std::string deviceName_, std::string productPicture_, std::string productCode_, std::string updaterName_,
    std::string applicationTitle_, std::string legalNotice_, std::string updaterVersion_,
    std::string contributor1, std::string contributor2, std::string contributor3, std::string contributor4,
    std::string contributor5, std::string instanceId_, Check rescan_, Check enterDfuMode_, Check isInDfuMode_,
    StartUpgrade startUpgrade_, GetVersions getVersions_, Check isRunning_, WindowHook windowHook_,
    Action stopWorker_)
    : deviceName(std::move(deviceName_)),
      productPicture(std::move(productPicture_)),
      productCode(std::move(productCode_)),
      updaterName(std::move(updaterName_)),
      applicationTitle(std::move(applicationTitle_)),
      legalNotice(std::move(legalNotice_)),
      updaterVersion(std::move(updaterVersion_)),
      contributors{std::move(contributor1), std::move(contributor2), std::move(contributor3),
                   std::move(contributor4), std::move(contributor5)},
      instanceId(std::move(instanceId_)),
      rescan(std::move(rescan_)),
      enterDfuMode(std::move(enterDfuMode_)),
      isInDfuMode(std::move(isInDfuMode_)),
      startUpgrade(std::move(startUpgrade_)),
      getVersions(std::move(getVersions_)),
      isRunning(std::move(isRunning_)),
      windowHook(std::move(windowHook_)),
      stopWorker(std::move(stopWorker_))
{
    windowTitle = updaterName;
    // The fallback text the module base writes when the program has no version block is dropped.
    if (UIA::AppModule* module = UIA::AppModule::getMainModule()) {
        std::string fileVersion;
        if (module->getFileVersion(fileVersion)) {
            updaterVersion = fileVersion;
        }
    }
}

}  // namespace VT
