#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "os/core/Clock.h"
#include "vt/firmware/Images.h"
#include "vt/gp/Log.h"
#include "vt/usb/DevicePath.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/USBDeviceFactory.h"

namespace VT {
namespace {
constexpr std::uint8_t modeDfu = 2;
constexpr std::uint32_t joinWaitMs = 500;
constexpr std::uint32_t finalWaitMs = 5000;

std::string formatVersion(std::uint16_t b)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d", b >> 8, (b >> 4) & 15, b & 15);
    return text;
}

std::string revisionSuffix(std::uint32_t r)
{
    char text[32];
    std::snprintf(text, sizeof text, " / %x", static_cast<unsigned>(r));
    return text;
}
}  // namespace

// One run of the transfer. The UI thread and the worker share only what is here; the result
// pointer and the interrupted flag only under the mutex, so that once stopWorker or the engine's
// destructor has returned, the worker can no longer store into a result its owner may destroy.
struct HPQ7G3UpdaterUpgradeLogic::Worker {
    std::thread thread;
    os::Event finished{os::Event::Reset::manual};
    os::Event interruption{os::Event::Reset::manual};
    std::mutex mutex;
    std::atomic<int>* result = nullptr;
    bool interrupted = false;
    bool joined = false;  // UI thread only

    void store(int value)
    {
        std::lock_guard<std::mutex> g(mutex);
        if (result != nullptr && !interrupted)
            result->store(value);
    }

    void interrupt()
    {
        {
            std::lock_guard<std::mutex> g(mutex);
            interrupted = true;
        }
        interruption.set();
    }

    void abandon()
    {
        {
            std::lock_guard<std::mutex> g(mutex);
            result = nullptr;
            interrupted = true;
        }
        interruption.set();
    }

    // True when the worker has ended (and is joined).
    bool joinFor(std::uint32_t ms)
    {
        if (joined)
            return true;
        if (os::waitForEvent(finished, ms) != os::waitObject0)
            return false;
        thread.join();
        joined = true;
        return true;
    }
};

HPQ7G3UpdaterUpgradeLogic::HPQ7G3UpdaterUpgradeLogic() { device_.setCancelEvent(&shutdown_); }

HPQ7G3UpdaterUpgradeLogic::~HPQ7G3UpdaterUpgradeLogic()
{
    // The caller may destroy its result right after us, and the device goes with us: a worker still
    // transferring is told to give up, stores nothing, and is awaited. Giving up takes at most a
    // few request time-outs (abort and final request included).
    shutdown_.set();
    if (worker_)
        retired_.push_back(std::move(worker_));
    for (auto& w : retired_)
        w->abandon();
    // Waiting on the worker's end event first keeps this wait on os::Clock, so virtual time goes
    // on for the worker's own waits instead of stalling on a join the clock cannot see.
    for (auto& w : retired_)
        if (!w->joined && w->thread.joinable())
            w->joinFor(os::infinite);
}

bool HPQ7G3UpdaterUpgradeLogic::rescan()
{
    VHL2::USBDeviceFactory factory;
    factory.setCallbacks([this](const VHL2::USBDeviceOSHandle& handle,
                                const VHL2::USBDeviceFilter& filter) { onDeviceFound(handle, filter); },
                         {});
    factory.scan(VHL2::targetDfuInterface, false);
    factory.stop();
    return device_.isOpen();
}

void HPQ7G3UpdaterUpgradeLogic::onDeviceFound(const VHL2::USBDeviceOSHandle& handle,
                                              const VHL2::USBDeviceFilter& /*filter*/)
{
    VHL2::DFUDevice probe;
    if (!probe.open(handle))
        return;
    if (updateStarted_ && (!updatedSerial_.empty() ? probe.info().serialNumber != updatedSerial_
                                                   : VHL2::deviceInstanceOf(handle.path) != updatedPort_))
        return;
    if (device_.isOpen())
        device_.close();
    device_.open(handle);
}

void HPQ7G3UpdaterUpgradeLogic::getVersions(VHL2::USBDeviceInfo& info, std::string& installed,
                                            std::string& available, bool& updateAvailable)
{
    available = formatVersion(availableBcdDevice);
    if (!device_.isOpen()) {
        info.bcdDevice = 0;
        updateAvailable = false;
        return;
    }
    info = device_.info();
    const std::uint16_t b = info.bcdDevice;
    installed = formatVersion(b);

    // A second word that cannot be read is taken to be the first.
    std::uint32_t r0 = 0;
    device_.readRevision(0, r0);
    std::uint32_t r1 = r0;
    device_.readRevision(1, r1);
    const std::uint32_t r = std::min(r0, r1);

    if (b == availableBcdDevice && r != availableRevision) {
        available += revisionSuffix(availableRevision);
        installed += revisionSuffix(r);
    }
    updateAvailable = b < availableBcdDevice || (b == availableBcdDevice && r < availableRevision);
}

bool HPQ7G3UpdaterUpgradeLogic::enterDfuMode()
{
    if (!device_.isOpen())
        return false;
    if (device_.mode() == modeDfu)
        return usableInDfuMode();
    if (!device_.detach())
        return false;
    if (!device_.reopenInDfuMode())
        return false;
    return usableInDfuMode();
}

bool HPQ7G3UpdaterUpgradeLogic::isInDfuMode()
{
    if (device_.isOpen() && device_.mode() == modeDfu)
        return usableInDfuMode();
    return device_.reopenInDfuMode() && usableInDfuMode();
}

bool HPQ7G3UpdaterUpgradeLogic::usableInDfuMode() const
{
    // Without a transfer size no download can be made: a transfer started now could only fail.
    if (device_.wTransferSize() != 0)
        return true;
    if (VT::GP::isLogLevelEnabled(2))
        VT::GP::logMessage(2, "%s: the device is in DFU mode but gives no wTransferSize\n",
                           "HPQ7G3UpdaterUpgradeLogic");
    return false;
}

bool HPQ7G3UpdaterUpgradeLogic::startUpgrade(std::atomic<int>& result)
{
    if (!device_.isOpen() || device_.mode() != modeDfu) {
        result.store(resultNotInDfuMode);
        return false;
    }
    result.store(resultRunning);
    updateStarted_ = true;
    updatedSerial_ = device_.info().serialNumber;
    updatedPort_ = VHL2::deviceInstanceOf(device_.path());

    auto worker = std::make_unique<Worker>();
    worker->result = &result;
    Worker* w = worker.get();
    worker->thread = os::startThread([this, w] { runUpgrade(*w); });

    // The previous worker is not waited for here; it has closed the device already.
    if (worker_)
        retired_.push_back(std::move(worker_));
    worker_ = std::move(worker);
    joinFinishedRetirees();
    return true;
}

void HPQ7G3UpdaterUpgradeLogic::joinFinishedRetirees()
{
    for (auto& w : retired_)
        if (!w->joined && w->finished.isSet())
            w->joinFor(0);
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(), [](const auto& w) { return w->joined; }),
                   retired_.end());
}

void HPQ7G3UpdaterUpgradeLogic::runUpgrade(Worker& worker)
{
    if (!device_.isOpen() || device_.mode() != modeDfu) {
        worker.store(resultNotInDfuMode);
        worker.finished.set();
        return;
    }

    int outcome = resultSuccess;
    const auto main = Firmware::mainImage();
    const auto secondary = Firmware::secondaryImage();
    VHL2::DFUStatus status;
    const char* failed = nullptr;
    if (!device_.download(main.data(), static_cast<std::uint32_t>(main.size()), status))
        failed = "the download of the main image";
    else if (!device_.writeVendorData(secondary.data(), static_cast<std::uint32_t>(secondary.size()), 0))
        failed = "the write of the secondary image with request 0x1C";
    else if (!device_.writeVendorData(secondary.data(), static_cast<std::uint32_t>(secondary.size()), 1))
        failed = "the write of the secondary image with request 0x1D";
    if (failed != nullptr) {
        if (VT::GP::isLogLevelEnabled(2))
            VT::GP::logMessage(2, "%s: the update failed at %s (DFU status %u, state %u)\n",
                               "HPQ7G3UpdaterUpgradeLogic", failed, static_cast<unsigned>(status.bStatus),
                               static_cast<unsigned>(status.bState));
        device_.abort();
        outcome = resultTransferFailed;
    }
    device_.leaveDfuMode();
    device_.close();

    // The one interruption point: an interrupted worker ends here without storing anything.
    if (os::waitForEvent(worker.interruption, finalWaitMs) != os::waitObject0)
        worker.store(outcome);
    worker.finished.set();
}

bool HPQ7G3UpdaterUpgradeLogic::isRunning()
{
    if (!worker_ || worker_->joined)
        return false;
    return !worker_->joinFor(joinWaitMs);
}

void HPQ7G3UpdaterUpgradeLogic::stopWorker()
{
    if (!worker_ || worker_->joined)
        return;
    if (!worker_->joinFor(joinWaitMs))
        worker_->interrupt();
}

void HPQ7G3UpdaterUpgradeLogic::windowHook(void* /*window*/) {}

}  // namespace VT
