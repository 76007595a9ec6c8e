// The wizard's state machine: RESCAN, UPDATE and RETRY move it on, and its tick polls the worker's
// result while the update runs.
#include <chrono>
#include <system_error>

#include "os/core/Clock.h"
#include "vt/app/SpinningProgressWheel.h"
#include "vt/app/UpdateWizardMainWidget.h"
#include "vt/gp/Log.h"
#include "vt/uia/Application.h"

namespace VT {

void UpdateWizardMainWidget::connectCallbacks(FirmwareUpdaterConfig::Check rescan_,
                                              FirmwareUpdaterConfig::Check enterDfuMode_,
                                              FirmwareUpdaterConfig::Check isInDfuMode_,
                                              FirmwareUpdaterConfig::StartUpgrade startUpgrade_,
                                              FirmwareUpdaterConfig::GetVersions getVersions_)
{
    rescan = std::move(rescan_);
    enterDfuMode = std::move(enterDfuMode_);
    isInDfuMode = std::move(isInDfuMode_);
    startUpgrade = std::move(startUpgrade_);
    getVersions = std::move(getVersions_);
    showConnectPage();
    state = Connect;
    advance();
}

bool UpdateWizardMainWidget::clickCounts(const VWL::ButtonImpl::tSignalData* signal) const
{
    // A press queued while the UI thread was busy (in a scan or the switch into update mode) is
    // handled before the new page reaches the screen: it was aimed at the page before.
    if (pressedOnPage == 0 || pressedOnPage != page || pageOnScreen != page) {
        return false;
    }
    // The second click of a double click is the same wish again, not an answer to the next page.
    return signal == nullptr || signal->doubleClick == 0;
}

void UpdateWizardMainWidget::startUpdate()
{
    showUpdatingPage();
    state = Updating;
    advance();
}

void UpdateWizardMainWidget::advance()
{
    switch (state) {
    case Connect: {
        if (!rescan()) {
            return;
        }
        VHL2::USBDeviceInfo info;
        std::string installed;
        std::string available;
        bool updateAvailable = false;
        getVersions(info, installed, available, updateAvailable);
        setRevisionLabels(installed, available, info.serialNumber);
        if (updateAvailable) {
            showUpdateAvailablePage();
            state = UpdateAvailable;
        } else {
            showUpToDatePage();
            state = UpToDate;
        }
        return;
    }
    case UpdateAvailable:
        if (enterDfuMode()) {
            startUpdate();
        } else {
            showDfuFailedPage();
            state = DfuEntryFailed;
        }
        return;
    case DfuEntryFailed:
        if (isInDfuMode() || (rescan() && enterDfuMode())) {
            startUpdate();
        }
        return;
    case Updating: {
        result = 0;
        bool started = false;
        try {
            started = startUpgrade(result);
        } catch (const std::system_error& e) {
            // No worker thread could be made: the update did not start.
            if (GP::isLogLevelEnabled(2)) {
                GP::logMessage(2, "The update could not start its worker: %s\n", e.what());
            }
        }
        if (started) {
            scheduleTick(1);
        } else {
            showErrorPage();
            state = Error;
        }
        return;
    }
    default:
        return;
    }
}

void UpdateWizardMainWidget::onQuitClicked()
{
    if (state == Updating) {
        return;
    }
    if (UIA::Application* app = UIA::Application::getInstance()) {
        app->requestQuit();
    }
}

void UpdateWizardMainWidget::pageShown() { pageOnScreen = page; }

void UpdateWizardMainWidget::onTick()
{
    if (state != Updating) {
        return;
    }
    const int outcome = result.load();
    if (outcome == 0) {
        wheel->onTick();
        scheduleTick(1);
        return;
    }
    if (outcome > 0) {
        bool ok = rescan();
        if (!ok) {
            // The device restarts after the transfer; give it time to come back. On the monotonic
            // clock, which a change of the wall clock does not shorten or stretch.
            os::Clock::current().sleepFor(std::chrono::seconds(5));
            ok = rescan();
        }
        if (ok) {
            VHL2::USBDeviceInfo info;
            std::string installed;
            std::string available;
            bool updateAvailable = false;
            getVersions(info, installed, available, updateAvailable);
            serialNumberValue->setText(info.serialNumber);
            installedVersionValue->setText(installed);
            updaterVersionValue->setText(available);
            if (installed == available) {
                showSuccessPage();
                state = Success;
                return;
            }
        }
    }
    showErrorPage();
    state = Error;
}

}  // namespace VT
