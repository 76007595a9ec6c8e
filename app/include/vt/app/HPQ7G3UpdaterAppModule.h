#pragma once
// The updater's composition root, the process's one application module: starts the foundation,
// the framework and the widget library, creates the upgrade engine, the settings record and the
// application, and undoes it all in reverse. UI thread only.
#include <memory>

#include "vt/uia/AppModule.h"

namespace VT::GP {
class DeviceChangeSource;
}

namespace VT {

class HPQ7G3UpdaterUpgradeLogic;
struct FirmwareUpdaterConfig;

class HPQ7G3UpdaterAppModule : public UIA::AppModule {
public:
    HPQ7G3UpdaterAppModule();
    ~HPQ7G3UpdaterAppModule() override;

    // False, after undoing what started, when a library does not start or another instance runs.
    bool initialize() override;
    void shutdown(bool startResult) override;

    HPQ7G3UpdaterUpgradeLogic* getEngine() const { return engine.get(); }
    FirmwareUpdaterConfig* getConfig() const { return config.get(); }

protected:
    // Where the device arrivals and removals come from: the USB layer's.
    virtual GP::DeviceChangeSource& deviceChangeSource();

private:
    std::unique_ptr<HPQ7G3UpdaterUpgradeLogic> engine;
    std::unique_ptr<FirmwareUpdaterConfig> config;
};

}  // namespace VT
