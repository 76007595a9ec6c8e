// The About overlay: a full-size button over the wizard with the information panel centred in it.
#include <boost/format.hpp>

#include "vt/app/UpdateWizardMainWidget.h"

namespace VT {
namespace {
// Titles longer than this take the smaller font.
constexpr std::size_t longTitleBytes = 36;
}  // namespace

void UpdateWizardMainWidget::addContributorLine(const std::shared_ptr<VWL::Bar>& lines,
                                                const std::string& text)
{
    auto line = std::make_shared<VWL::Label>();
    lines->addChild(line, vt::symbol("FirmwareUpdaterAboutContributorsLine"));
    line->setup(text, nullptr);
    line->setEnabled(false);
}

void UpdateWizardMainWidget::buildAboutOverlay()
{
    aboutOverlay = std::make_shared<VWL::Button>();
    addChild(aboutOverlay, vt::symbol("FirmwareUpdaterOverlay"));
    aboutOverlay->setup("", nullptr);
    aboutOverlay->setManualPlacement(true);
    aboutOverlay->setVisible(false);
    // Not on the second click of the double click that opened it (see the About button).
    aboutOverlay->click.connect([this](const VWL::ButtonImpl::tSignalData* signal) {
        if (signal == nullptr || signal->doubleClick == 0) {
            hideAbout();
        }
    });

    aboutPanel = std::make_shared<VWL::Bar>();
    aboutOverlay->addChild(aboutPanel, vt::symbol("FirmwareUpdaterOverlayPanel"));
    aboutPanel->setup(VWL::Direction::topToBottom, "Panel");
    aboutPanel->setEnabled(false);

    aboutTitle = std::make_shared<VWL::Label>();
    aboutPanel->addChild(aboutTitle, vt::symbol("FirmwareUpdaterAboutTitle"));
    aboutTitle->setup(applicationTitle, nullptr);
    aboutTitle->setEnabled(false);
    if (applicationTitle.size() > longTitleBytes) {
        aboutTitle->setAttribute("titleLength", "large");
    }

    aboutInfos = std::make_shared<VWL::Bar>();
    aboutPanel->addChild(aboutInfos, vt::symbol("FirmwareUpdaterAboutInfos"));
    aboutInfos->setup(VWL::Direction::leftToRight, "Panel");
    aboutInfos->setEnabled(false);

    aboutVersion = std::make_shared<VWL::Label>();
    aboutInfos->addChild(aboutVersion, vt::symbol("FirmwareUpdaterAboutVersion"));
    aboutVersion->setup((boost::format("%1% %2%") % updaterName % updaterVersion).str(), nullptr);
    aboutVersion->setEnabled(false);

    aboutLegalNotice = std::make_shared<VWL::Label>();
    aboutInfos->addChild(aboutLegalNotice, vt::symbol("FirmwareUpdaterAboutCopyright"));
    aboutLegalNotice->setup(legalNotice, nullptr);
    aboutLegalNotice->setEnabled(false);

    aboutFirmwareRevision = std::make_shared<VWL::Label>();
    aboutPanel->addChild(aboutFirmwareRevision, vt::symbol("FirmwareUpdaterAboutFirmwareRevision"));
    aboutFirmwareRevision->setup("", nullptr);
    aboutFirmwareRevision->setEnabled(false);

    auto lines = std::make_shared<VWL::Bar>();
    aboutPanel->addChild(lines, vt::symbol("FirmwareUpdaterAboutContributors"));
    lines->setup(VWL::Direction::topToBottom, "Panel");
    for (const std::string& text : contributors) {
        addContributorLine(lines, text);
    }
}

void UpdateWizardMainWidget::showAbout()
{
    const Size size = getSize();
    const std::int32_t w = size.width;
    const std::int32_t h = size.height;
    aboutOverlay->setPosition(getPosition());
    aboutOverlay->setSize(w, h);
    const std::int32_t left = (w - 450) / 2;
    const std::int32_t top = (h - 274) / 2;
    aboutOverlay->setMargins(left, top, w - 450 - left, (h - 274) - top);
    aboutOverlay->layoutChildren(VWL::Direction::leftToRight, 0);
    aboutOverlay->setVisible(true);
}

void UpdateWizardMainWidget::hideAbout() { aboutOverlay->setVisible(false); }

}  // namespace VT
