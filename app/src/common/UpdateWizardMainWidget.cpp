// The wizard's widget tree and its pages.
#include "vt/app/UpdateWizardMainWidget.h"

#include <boost/format.hpp>

#include "vt/app/SpinningProgressWheel.h"

namespace VT {
namespace {

template <class T> std::shared_ptr<T> add(VWL::Widget& parent, const char* id)
{
    auto child = std::make_shared<T>();
    parent.addChild(child, vt::symbol(id));
    return child;
}

std::shared_ptr<VWL::Bar> addBar(VWL::Widget& parent, const char* id, std::int32_t direction,
                                 const char* styleClass)
{
    auto bar = add<VWL::Bar>(parent, id);
    bar->setup(direction, styleClass);
    return bar;
}

std::shared_ptr<VWL::Label> addLabel(VWL::Widget& parent, const char* id, const std::string& text,
                                     const char* styleClass = nullptr)
{
    auto label = add<VWL::Label>(parent, id);
    label->setup(text, styleClass);
    return label;
}

std::shared_ptr<VWL::Button> addButton(VWL::Widget& parent, const char* id, const std::string& text,
                                       const char* styleClass = nullptr)
{
    auto button = add<VWL::Button>(parent, id);
    button->setup(text, styleClass);
    return button;
}

}  // namespace

UpdateWizardMainWidget::UpdateWizardMainWidget(std::string deviceName_, std::string productPicture_,
                                               std::string productCode_, std::string updaterName_,
                                               std::string applicationTitle_, std::string legalNotice_,
                                               std::string updaterVersion_, std::string contributor1,
                                               std::string contributor2, std::string contributor3,
                                               std::string contributor4, std::string contributor5)
    : deviceName(std::move(deviceName_)),
      productPicture(std::move(productPicture_)),
      productCode(std::move(productCode_)),
      updaterName(std::move(updaterName_)),
      applicationTitle(std::move(applicationTitle_)),
      legalNotice(std::move(legalNotice_)),
      updaterVersion(std::move(updaterVersion_)),
      contributors{std::move(contributor1), std::move(contributor2), std::move(contributor3),
                   std::move(contributor4), std::move(contributor5)}
{
    setup(VWL::Direction::topToBottom, "FirmwareUpdaterMainWidget");
    buildTitleBar();
    buildBody();
    buildAboutOverlay();
}

UpdateWizardMainWidget::~UpdateWizardMainWidget() = default;

void UpdateWizardMainWidget::buildTitleBar()
{
    titleBar =
        addBar(*this, "FirmwareUpdaterTitlePanel", VWL::Direction::rightToLeft, "FirmwareUpdaterTitlePanel");
    addLabel(*titleBar, "FirmwareUpdaterTitlePanelHeadline", applicationTitle);
    aboutButton =
        addButton(*titleBar, "FirmwareUpdaterTitlePanelAbout", "About", "FirmwareUpdaterTitlePanelAbout");
    // The overlay opens and closes under the pointer: the second click of a double click lands on it
    // or, once it has gone, here, and would undo the first.
    aboutButton->click.connect([this](const VWL::ButtonImpl::tSignalData* signal) {
        if (signal == nullptr || signal->doubleClick == 0) {
            showAbout();
        }
    });
}

void UpdateWizardMainWidget::addRevisionRow(const std::shared_ptr<VWL::Bar>& revisions,
                                            std::shared_ptr<VWL::Label>& value, const char* valueClass,
                                            const char* captionClass, const char* caption)
{
    auto row = add<VWL::Bar>(*revisions, "FirmwareUpdaterFirmwarePanelRevisionsRow");
    row->setAutoBreadth();
    row->setup(VWL::Direction::leftToRight, nullptr);
    value = addLabel(*row, "Value", "", valueClass);
    addLabel(*row, "Label", caption, captionClass);
}

void UpdateWizardMainWidget::buildBody()
{
    bodyBar =
        addBar(*this, "FirmwareUpdaterBodyPanel", VWL::Direction::topToBottom, "FirmwareUpdaterBodyPanel");

    firmwarePanel = addBar(*bodyBar, "FirmwareUpdaterFirmwarePanel", VWL::Direction::topToBottom,
                           "FirmwareUpdaterFirmwarePanel");
    auto firmwareBody = addBar(*firmwarePanel, "FirmwareUpdaterFirmwarePanelBody",
                               VWL::Direction::leftToRight, "FirmwareUpdaterFirmwarePanelBody");
    auto revisions = addBar(*firmwareBody, "FirmwareUpdaterFirmwarePanelRevisions",
                            VWL::Direction::topToBottom, "FirmwareUpdaterFirmwarePanelRevisions");
    addRevisionRow(revisions, updaterVersionValue, "FirmwareUpdaterNewestFirmwareRevisionValue",
                   "FirmwareUpdaterNewestFirmwareRevisionLabel", "Updater Firmware");
    addRevisionRow(revisions, installedVersionValue, "FirmwareUpdaterInstalledFirmwareRevisionValue",
                   "FirmwareUpdaterInstalledFirmwareRevisionLabel", "Installed Firmware");
    addRevisionRow(revisions, serialNumberValue, "FirmwareUpdaterSerialNumberValue",
                   "FirmwareUpdaterSerialNumberLabel", "Serial Number");
    deviceImage = addBar(*firmwareBody, "FirmwareUpdaterFirmwarePanelDeviceImage",
                         VWL::Direction::topToBottom, "FirmwareUpdaterFirmwarePanelDeviceImage");
    deviceImage->setAttribute("product", productPicture);
    deviceImageOverlay = addLabel(*deviceImage, "FirmwareUpdaterFirmwarePanelDeviceImageOverlay", "");

    infoPanel = addBar(*bodyBar, "FirmwareUpdaterInfoPanel", VWL::Direction::leftToRight, "Panel");
    infoIcon = addLabel(*infoPanel, "FirmwareUpdaterInfoPanelIcon", "");
    infoIcon->setVisible(true);
    wheel = add<SpinningProgressWheel>(*infoPanel, "FirmwareUpdaterSpinningProgressWheel");
    wheel->setup(VWL::Direction::leftToRight, "Panel");
    wheel->setVisible(false);
    wheel->active = false;
    auto labelHolder = add<VWL::Bar>(*infoPanel, "FirmwareUpdaterInfoPanelLabelBar");
    labelHolder->fitToChildren();
    labelHolder->setVisible(true);
    infoLabel = add<VWL::MultilineLabel>(*labelHolder, "FirmwareUpdaterInfoPanelLabel");
    infoLabel->setAutoHeight(true);

    buttonBar = addBar(*bodyBar, "FirmwareUpdaterButtonPanel", VWL::Direction::rightToLeft, "Panel");
    actionButton = addButton(*buttonBar, "FirmwareUpdaterButtonAction", "?ACTION?");
    actionButton->press.connect([this](const VWL::ButtonImpl::tSignalData*, const GP::Point&) {
        pressedOnPage = pageOnScreen == page ? page : 0;
    });
    actionButton->click.connect([this](const VWL::ButtonImpl::tSignalData* signal) {
        if (clickCounts(signal)) {
            advance();
        }
    });
    quitButton = addButton(*buttonBar, "FirmwareUpdaterButtonQuit", "QUIT");
    quitButton->click.connect([this](const VWL::ButtonImpl::tSignalData*) { onQuitClicked(); });
}

void UpdateWizardMainWidget::afterLayout()
{
    Bar::afterLayout();
    const std::int32_t h = infoLabel->getSize().height;
    if (h != 0) {
        const std::int32_t panelHeight = infoPanel->getSize().height;
        // Floor division, also for a text taller than its panel.
        std::int32_t y = panelHeight - h;
        y = (y >= 0 ? y / 2 : -((-y + 1) / 2)) - infoLabel->getMargins().top;
        infoLabel->setPosition(GP::Point{0, y});
    }
}

std::string UpdateWizardMainWidget::format(const char* text) const
{
    return (boost::format(text) % deviceName).str();
}

void UpdateWizardMainWidget::setInfoNotice(const std::string& text)
{
    infoPanel->setAttribute("background", "info");
    infoIcon->setAttribute("icon", "error");
    infoLabel->setText(text);
}

void UpdateWizardMainWidget::setInfoOk(const std::string& text)
{
    infoPanel->setAttribute("background", "ok");
    infoIcon->setAttribute("icon", "ok");
    infoLabel->setText(text);
}

void UpdateWizardMainWidget::setInfoError(const std::string& text)
{
    infoPanel->setAttribute("background", "error");
    infoIcon->setAttribute("icon", "error");
    infoLabel->setText(text);
}

void UpdateWizardMainWidget::hideActionButton()
{
    actionButton->setText("<disabled>");
    actionButton->setVisible(false);
}

void UpdateWizardMainWidget::setFocusButton(const VWL::Button* button)
{
    actionButton->setAttribute("hasFocus", button == actionButton.get() ? "true" : "false");
    quitButton->setAttribute("hasFocus", button == quitButton.get() ? "true" : "false");
}

void UpdateWizardMainWidget::setRevisionLabels(const std::string& installed, const std::string& available,
                                               const std::string& serial)
{
    serialNumberValue->setText(serial);
    installedVersionValue->setText(installed);
    updaterVersionValue->setText(available);
}

void UpdateWizardMainWidget::resetRevisionLabels()
{
    VHL2::USBDeviceInfo info;
    std::string installed;
    std::string available;
    bool updateAvailable = false;
    getVersions(info, installed, available, updateAvailable);
    updaterVersionValue->setText(available);
    installedVersionValue->setText("-");
    serialNumberValue->setText("-");
}

void UpdateWizardMainWidget::pageChanged() { ++page; }

void UpdateWizardMainWidget::showConnectPage()
{
    resetRevisionLabels();
    setInfoNotice(format("Please connect your %1% and click RESCAN."));
    actionButton->setText("RESCAN");
    actionButton->setVisible(true);
    quitButton->setVisible(true);
    infoIcon->setVisible(true);
    wheel->setVisible(false);
    wheel->active = false;
    setFocusButton(actionButton.get());
    pageChanged();
}

void UpdateWizardMainWidget::showUpToDatePage()
{
    setInfoOk(format("Currently there is no newer firmware for your %1%."));
    hideActionButton();
    quitButton->setVisible(true);
    installedVersionValue->setAttribute("state", "success");
    deviceImageOverlay->setVisible(false);
    infoIcon->setVisible(true);
    wheel->setVisible(false);
    wheel->active = false;
    setFocusButton(quitButton.get());
    pageChanged();
}

void UpdateWizardMainWidget::showUpdateAvailablePage()
{
    setInfoNotice(
        format("A firmware update is available for your %1%. To update the firmware now, click UPDATE. "
               "To update the firmware later, click QUIT."));
    actionButton->setText("UPDATE");
    actionButton->setVisible(true);
    quitButton->setVisible(true);
    installedVersionValue->setAttribute("state", "fail");
    deviceImageOverlay->setVisible(false);
    infoIcon->setVisible(true);
    wheel->setVisible(false);
    wheel->active = false;
    setFocusButton(actionButton.get());
    pageChanged();
}

void UpdateWizardMainWidget::showUpdatingPage()
{
    setInfoNotice(
        format("Please stand by while your %1% is being updated and do not disconnect it from USB."));
    hideActionButton();
    quitButton->setVisible(false);
    installedVersionValue->setAttribute("state", "neutral");
    infoIcon->setVisible(false);
    wheel->setVisible(true);
    wheel->active = true;
    wheel->tickCount = 0;
    wheel->frame = 0;
    pageChanged();
}

void UpdateWizardMainWidget::showDfuFailedPage()
{
    setInfoError(
        format("Your %1% failed to boot into firmware update mode and could not be properly updated. "
               "To boot your %1% into firmware update mode, please power-cycle it and click RETRY."));
    actionButton->setText("RETRY");
    actionButton->setVisible(true);
    quitButton->setVisible(true);
    installedVersionValue->setAttribute("state", "neutral");
    infoIcon->setVisible(true);
    wheel->setVisible(false);
    wheel->active = false;
    setFocusButton(actionButton.get());
    pageChanged();
}

void UpdateWizardMainWidget::showSuccessPage()
{
    setInfoOk(format("The firmware of your %1% was successfully updated."));
    hideActionButton();
    quitButton->setText("FINISH");
    quitButton->setVisible(true);
    installedVersionValue->setAttribute("state", "success");
    infoIcon->setVisible(true);
    wheel->setVisible(false);
    wheel->active = false;
    setFocusButton(quitButton.get());
    pageChanged();
}

void UpdateWizardMainWidget::showErrorPage()
{
    setInfoError(
        (boost::format("An error occurred while updating your %1% (error %2%). Please disconnect the %1%, "
                       "unpower it and quit the %3%. Then reconnect the %1%, restart %3% and try "
                       "performing the update again. Alternatively contact the VT Technical Support.") %
         deviceName % result.load() % updaterName)
            .str());
    hideActionButton();
    quitButton->setVisible(true);
    infoIcon->setVisible(true);
    wheel->setVisible(false);
    wheel->active = false;
    setFocusButton(quitButton.get());
    pageChanged();
}

}  // namespace VT
