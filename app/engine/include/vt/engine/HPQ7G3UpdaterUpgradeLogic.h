#pragma once
// The upgrade engine: finds the target in normal mode, reports its versions against the firmware
// the program carries, switches it into DFU mode, and transfers both images on a worker thread,
// which stores its outcome once in the caller's atomic integer. Everything but the transfer runs
// on the calling (UI) thread and blocks it while it enumerates and waits. Destroying the engine
// while its worker runs makes the worker give up its transfer, stores nothing, and waits for it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/core/Event.h"
#include "vt/usb/DFUDevice.h"
#include "vt/usb/USBDeviceInfo.h"

namespace VT {

class HPQ7G3UpdaterUpgradeLogic {
public:
    // What the worker stores.
    static constexpr int resultRunning = 0;
    static constexpr int resultSuccess = 1;
    static constexpr int resultNotInDfuMode = -1;
    static constexpr int resultTransferFailed = -2;

    // The version the carried images bring.
    static constexpr std::uint16_t availableBcdDevice = 0x0060;
    static constexpr std::uint32_t availableRevision = 6;

    // Whether the carried images are stand-ins is told to the platform layer where the program is
    // put together, not here.
    HPQ7G3UpdaterUpgradeLogic();
    ~HPQ7G3UpdaterUpgradeLogic();
    HPQ7G3UpdaterUpgradeLogic(const HPQ7G3UpdaterUpgradeLogic&) = delete;
    HPQ7G3UpdaterUpgradeLogic& operator=(const HPQ7G3UpdaterUpgradeLogic&) = delete;

    // Scans for the target in normal mode; the device ends open on the last interface that opened.
    // Once an update has been started, only the device it went to is accepted (by its serial
    // number, or its port without one), so that the versions read next are that device's.
    bool rescan();
    void onDeviceFound(const VHL2::USBDeviceOSHandle& handle, const VHL2::USBDeviceFilter& filter);

    // `available` always; with a device open also `info` and `installed` (with a revision suffix
    // when the release matches but the revisions do not). Without one, only info.bcdDevice := 0.
    void getVersions(VHL2::USBDeviceInfo& info, std::string& installed, std::string& available,
                     bool& updateAvailable);

    // Detach and reopen in DFU mode (a 5-second pause and a scan).
    bool enterDfuMode();
    // Open in DFU mode already, or found there again; either way only with a transfer size to
    // download with.
    bool isInDfuMode();

    // Stores 0 and starts the worker, or stores -1 and starts nothing when the device is not open
    // in DFU mode. The worker stores 1, -2 or -1 about 5 seconds after the transfer ends. Until the
    // result is no longer 0 the caller uses no other operation of the engine but isRunning and
    // stopWorker. Throws std::system_error when no thread can be made.
    bool startUpgrade(std::atomic<int>& result);
    // Waits up to 500 ms for the worker to end: true when it has not.
    bool isRunning();
    // Waits up to 500 ms for the worker to end; then asks it to end at its final wait, after which
    // it stores nothing.
    void stopWorker();

    void windowHook(void* window);

    const VHL2::DFUDevice& device() const { return device_; }

private:
    struct Worker;
    void runUpgrade(Worker& worker);
    bool usableInDfuMode() const;
    void joinFinishedRetirees();

    // The device the last update went to: its serial number, or its port when it has none.
    bool updateStarted_ = false;
    std::string updatedSerial_;
    std::u16string updatedPort_;
    // Set only by the destructor: a transfer in progress gives up at its next block, page or wait.
    os::Event shutdown_{os::Event::Reset::manual};
    VHL2::DFUDevice device_;
    std::unique_ptr<Worker> worker_;
    // Workers replaced by a newer one: no longer waited for, but still joined before the engine goes.
    std::vector<std::unique_ptr<Worker>> retired_;
};

}  // namespace VT
