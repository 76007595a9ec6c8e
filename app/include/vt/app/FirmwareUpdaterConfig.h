#pragma once
// What makes this updater the updater of one device: its names, version and About texts, the
// single-instance identity, and the eight callbacks through which the window drives the upgrade
// engine without knowing its type. Built once by the module, read directly by its users.
#include <atomic>
#include <string>

#include <boost/function.hpp>

#include "vt/usb/USBDeviceInfo.h"

namespace VT::UIA {
class StandaloneWindow;
}
namespace VT::VWL {
template <class Base> class Window;
}

namespace VT {

struct FirmwareUpdaterConfig {
    using Check = boost::function<bool()>;
    using StartUpgrade = boost::function<bool(std::atomic<int>&)>;
    using GetVersions = boost::function<void(VHL2::USBDeviceInfo&, std::string&, std::string&, bool&)>;
    using WindowHook = boost::function<void(VWL::Window<UIA::StandaloneWindow>*)>;
    using Action = boost::function<void()>;

    // The strings 1-12 and 14 in field order, then the callbacks. windowTitle becomes a copy of
    // updaterName; updaterVersion becomes the program's file version when its version block has one.
    FirmwareUpdaterConfig(std::string deviceName, std::string productPicture, std::string productCode,
                          std::string updaterName, std::string applicationTitle, std::string legalNotice,
                          std::string updaterVersion, std::string contributor1, std::string contributor2,
                          std::string contributor3, std::string contributor4, std::string contributor5,
                          std::string instanceId, Check rescan, Check enterDfuMode, Check isInDfuMode,
                          StartUpgrade startUpgrade, GetVersions getVersions, Check isRunning,
                          WindowHook windowHook, Action stopWorker);

    std::string deviceName;
    std::string productPicture;
    std::string productCode;
    std::string updaterName;
    std::string applicationTitle;
    std::string legalNotice;
    std::string updaterVersion;
    std::string contributors[5];
    std::string windowTitle;
    std::string instanceId;

    Check rescan;
    Check enterDfuMode;
    Check isInDfuMode;
    StartUpgrade startUpgrade;
    GetVersions getVersions;
    Check isRunning;
    WindowHook windowHook;
    Action stopWorker;
};

}  // namespace VT
