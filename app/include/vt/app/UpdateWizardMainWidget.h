#pragma once
// The whole content of the updater's window: a title bar with the About button, the firmware panel
// with the three revision rows and the device picture, the information panel with its icon, busy
// wheel and text, the action and quit buttons, and the About overlay. It shows one of seven pages by
// changing texts, visibility and the string attributes the stylesheet turns into pictures, and moves
// between them as the user clicks and the engine's worker reports (the state machine). UI thread only,
// but for the result integer, which the worker writes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "vt/app/FirmwareUpdaterConfig.h"
#include "vt/vwl/Bar.h"
#include "vt/vwl/Button.h"
#include "vt/vwl/Label.h"
#include "vt/vwl/MultilineLabel.h"

namespace VT {

class SpinningProgressWheel;

class UpdateWizardMainWidget : public VWL::Bar {
public:
    enum State : int {
        Connect = 0,
        UpToDate = 1,
        UpdateAvailable = 2,
        Updating = 3,
        DfuEntryFailed = 4,
        Success = 5,
        Error = 6,
    };

    UpdateWizardMainWidget(std::string deviceName, std::string productPicture, std::string productCode,
                           std::string updaterName, std::string applicationTitle, std::string legalNotice,
                           std::string updaterVersion, std::string contributor1, std::string contributor2,
                           std::string contributor3, std::string contributor4, std::string contributor5);
    ~UpdateWizardMainWidget() override;

    // Stores the callbacks, shows the connect page and runs the first step at once.
    void connectCallbacks(FirmwareUpdaterConfig::Check rescan, FirmwareUpdaterConfig::Check enterDfuMode,
                          FirmwareUpdaterConfig::Check isInDfuMode,
                          FirmwareUpdaterConfig::StartUpgrade startUpgrade,
                          FirmwareUpdaterConfig::GetVersions getVersions);
    // The action button's step: RESCAN, UPDATE, RETRY (and the first step at start-up).
    void advance();
    // Requests the quit, except while an update runs.
    void onQuitClicked();
    // Polls the worker's result while the update runs.
    void onTick() override;
    // Centres the wrapped information text vertically in its panel.
    void afterLayout() override;
    // Told by the window each time its picture reached the screen: from then on a press is on the
    // page that shows.
    void pageShown();

    void showAbout();
    void hideAbout();

    // The pages.
    void showConnectPage();
    void showUpToDatePage();
    void showUpdateAvailablePage();
    void showUpdatingPage();
    void showDfuFailedPage();
    void showSuccessPage();
    void showErrorPage();

    // What the pages share.
    void setInfoNotice(const std::string& text);
    void setInfoOk(const std::string& text);
    void setInfoError(const std::string& text);
    void hideActionButton();
    void setFocusButton(const VWL::Button* button);
    void setRevisionLabels(const std::string& installed, const std::string& available,
                           const std::string& serial);
    void resetRevisionLabels();

    int getState() const { return state; }
    std::atomic<int>& getResult() { return result; }

    // The widgets the pages change, for those who look at them.
    const std::shared_ptr<VWL::Button>& getActionButton() const { return actionButton; }
    const std::shared_ptr<VWL::Button>& getQuitButton() const { return quitButton; }
    const std::shared_ptr<VWL::Button>& getAboutButton() const { return aboutButton; }
    const std::shared_ptr<VWL::Button>& getAboutOverlay() const { return aboutOverlay; }
    const std::shared_ptr<VWL::MultilineLabel>& getInfoLabel() const { return infoLabel; }
    const std::shared_ptr<VWL::Bar>& getInfoPanel() const { return infoPanel; }
    const std::shared_ptr<VWL::Label>& getInfoIcon() const { return infoIcon; }
    const std::shared_ptr<VWL::Label>& getUpdaterVersionValue() const { return updaterVersionValue; }
    const std::shared_ptr<VWL::Label>& getInstalledVersionValue() const { return installedVersionValue; }
    const std::shared_ptr<VWL::Label>& getSerialNumberValue() const { return serialNumberValue; }
    const std::shared_ptr<VWL::Label>& getDeviceImageOverlay() const { return deviceImageOverlay; }
    const std::shared_ptr<VWL::Bar>& getDeviceImage() const { return deviceImage; }
    const std::shared_ptr<SpinningProgressWheel>& getWheel() const { return wheel; }
    const std::shared_ptr<VWL::Label>& getAboutTitle() const { return aboutTitle; }
    const std::shared_ptr<VWL::Label>& getAboutVersion() const { return aboutVersion; }
    const std::shared_ptr<VWL::Label>& getAboutFirmwareRevision() const { return aboutFirmwareRevision; }

private:
    void buildTitleBar();
    void buildBody();
    void buildAboutOverlay();
    void addRevisionRow(const std::shared_ptr<VWL::Bar>& revisions, std::shared_ptr<VWL::Label>& value,
                        const char* valueClass, const char* captionClass, const char* caption);
    void addContributorLine(const std::shared_ptr<VWL::Bar>& contributors, const std::string& text);
    void startUpdate();
    // A page change: clicks pressed before the new page was on screen do not act on it.
    void pageChanged();
    // Whether a click of the action button may act: pressed on the page that shows, and not the
    // second click of a double click.
    bool clickCounts(const VWL::ButtonImpl::tSignalData* signal) const;
    std::string format(const char* text) const;

    std::string deviceName;
    std::string productPicture;
    std::string productCode;
    std::string updaterName;
    std::string applicationTitle;
    std::string legalNotice;
    std::string updaterVersion;
    std::string contributors[5];

    std::shared_ptr<VWL::Bar> titleBar;
    std::shared_ptr<VWL::Button> aboutButton;
    std::shared_ptr<VWL::Bar> bodyBar;
    std::shared_ptr<VWL::Bar> firmwarePanel;
    std::shared_ptr<VWL::Bar> deviceImage;
    std::shared_ptr<VWL::Label> deviceImageOverlay;
    std::shared_ptr<VWL::Label> updaterVersionValue;
    std::shared_ptr<VWL::Label> installedVersionValue;
    std::shared_ptr<VWL::Label> serialNumberValue;
    std::shared_ptr<VWL::Bar> infoPanel;
    std::shared_ptr<VWL::Label> infoIcon;
    std::shared_ptr<VWL::MultilineLabel> infoLabel;
    std::shared_ptr<VWL::Bar> buttonBar;
    std::shared_ptr<VWL::Button> actionButton;
    std::shared_ptr<VWL::Button> quitButton;
    std::shared_ptr<VWL::Button> aboutOverlay;
    std::shared_ptr<VWL::Bar> aboutPanel;
    std::shared_ptr<VWL::Bar> aboutInfos;
    std::shared_ptr<VWL::Label> aboutTitle;
    std::shared_ptr<VWL::Label> aboutVersion;
    std::shared_ptr<VWL::Label> aboutLegalNotice;
    std::shared_ptr<VWL::Label> aboutFirmwareRevision;
    std::shared_ptr<SpinningProgressWheel> wheel;

    FirmwareUpdaterConfig::Check rescan;
    FirmwareUpdaterConfig::Check enterDfuMode;
    FirmwareUpdaterConfig::Check isInDfuMode;
    FirmwareUpdaterConfig::StartUpgrade startUpgrade;
    FirmwareUpdaterConfig::GetVersions getVersions;

    int state = Connect;
    std::atomic<int> result{0};

    // Pages shown so far, and the last of them that reached the screen.
    std::uint64_t page = 0;
    std::uint64_t pageOnScreen = 0;
    // The page the action button was last pressed on; 0: pressed before its page was on screen.
    std::uint64_t pressedOnPage = 0;
};

}  // namespace VT
