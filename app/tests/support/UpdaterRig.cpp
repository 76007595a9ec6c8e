#include "support/UpdaterRig.h"

#include <cstdlib>

#include "vt/app/UpdaterTexts.h"
#include "vt/gp/Init.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Init.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/StyleSheetManager.h"

namespace apptest {

void startLibraries()
{
    static const bool started = [] {
        // The tests' own libraries never reach a desktop; the program under test gets its display.
        ::unsetenv("DISPLAY");
        VT::GP::init(VT::GP::makeApplicationCode("PQ73"), "HALDEN PIVRA Q7 G3 UPDATER", VT::GP::apiVersion,
                     VT::GP::buildVersion);
        VT::UIA::initUIA(VT::UIA::apiVersion, VT::UIA::buildVersion);
        VT::VWL::init();
        VT::VWL::getStyleSheetManager().setStyleSheet("FirmwareUpdaterStyles.txt");
        return true;
    }();
    (void)started;
}

namespace {
bool next(std::deque<bool>& answers)
{
    const bool a = answers.front();
    if (answers.size() > 1) {
        answers.pop_front();
    }
    return a;
}
}  // namespace

Callbacks ScriptedEngine::callbacks()
{
    Callbacks c;
    c.rescan = [this] {
        ++rescans;
        return next(rescanAnswers);
    };
    c.enterDfuMode = [this] {
        ++enters;
        return next(enterAnswers);
    };
    c.isInDfuMode = [this] {
        ++inDfuQueries;
        return next(inDfuAnswers);
    };
    c.startUpgrade = [this](std::atomic<int>& r) {
        ++starts;
        result = &r;
        // As the engine: 0 while the worker runs; without one, nothing is stored.
        if (startAnswer) {
            r = 0;
        }
        return startAnswer;
    };
    c.getVersions = [this](VT::VHL2::USBDeviceInfo& info, std::string& inst, std::string& avail,
                           bool& update) {
        avail = available;
        update = updateAvailable;
        info.serialNumber = serial;
        inst = installed;
    };
    c.isRunning = [this] { return running; };
    c.stopWorker = [this] { ++stops; };
    return c;
}

std::unique_ptr<VT::FirmwareUpdaterConfig> ScriptedEngine::config()
{
    Callbacks c = callbacks();
    return std::make_unique<VT::FirmwareUpdaterConfig>(
        "Halden Pivra Q7 G3", "HPQ7G3", "HPQ7G3", "HPQ7G3 Updater", "HALDEN PIVRA Q7 G3 UPDATER",
        "\xC2\xA9 2025", "1.3.0 (R202)", "A", "B", "C", "D", "", "HPQ7G3Updater-test-instance", c.rescan,
        c.enterDfuMode, c.isInDfuMode, c.startUpgrade, c.getVersions, c.isRunning,
        [](VT::VWL::Window<VT::UIA::StandaloneWindow>*) {}, c.stopWorker);
}

WizardRig::WizardRig(ScriptedEngine& engine, std::string applicationTitle, std::string updaterVersion)
    : engine_(engine)
{
    startLibraries();
    namespace T = VT::UpdaterTexts;
    wizard_ = std::make_shared<VT::UpdateWizardMainWidget>(
        T::deviceName, T::productPicture, T::productCode, T::updaterName, std::move(applicationTitle),
        T::legalNotice, std::move(updaterVersion), T::contributors[0], T::contributors[1], T::contributors[2],
        T::contributors[3], T::contributors[4]);
    pane_ = std::make_unique<VT::VWL::Pane>();
    canvas_ = std::make_unique<VT::VWL::BackgroundDrawingCanvas>();
    pane_->setSize(627, 335);
    canvas_->resize(627, 335);
}

WizardRig::~WizardRig()
{
    pane_->setRootWidget(nullptr, vt::symbol(""));
    wizard_.reset();
    pane_.reset();
}

void WizardRig::connect()
{
    Callbacks c = engine_.callbacks();
    wizard_->connectCallbacks(c.rescan, c.enterDfuMode, c.isInDfuMode, c.startUpgrade, c.getVersions);
    pane_->setRootWidget(wizard_, vt::symbol("FirmwareUpdaterMainWidget"));
    tick();
}

void WizardRig::paint()
{
    VT::GP::Region region;
    pane_->paint(region);
    if (!region.isEmpty()) {
        pane_->draw(*canvas_, region, VT::VWL::Pane::drawAll);
    }
}

void WizardRig::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        pane_->tick();
        paint();
        // The window's paint that follows puts the picture on screen.
        wizard_->pageShown();
    }
}

void WizardRig::click(int x, int y)
{
    VT::UIA::MouseEventData move{x, y, 0, 0, 0};
    pane_->handleEvent(VT::UIA::EventCode::MouseMove, &move);
    VT::UIA::MouseEventData press{x, y, 0, VT::UIA::MouseButton::Left, VT::UIA::MouseAction::Press};
    pane_->handleEvent(VT::UIA::EventCode::MouseButton, &press);
    VT::UIA::MouseEventData release{x, y, 0, VT::UIA::MouseButton::Left, VT::UIA::MouseAction::Release};
    pane_->handleEvent(VT::UIA::EventCode::MouseButton, &release);
    paint();
}

void WizardRig::move(int x, int y)
{
    VT::UIA::MouseEventData move{x, y, 0, 0, 0};
    pane_->handleEvent(VT::UIA::EventCode::MouseMove, &move);
    paint();
}

void WizardRig::doubleClick(int x, int y)
{
    click(x, y);
    VT::UIA::MouseEventData second{x, y, 0, VT::UIA::MouseButton::Left, VT::UIA::MouseAction::DoubleClick};
    pane_->handleEvent(VT::UIA::EventCode::MouseButton, &second);
    VT::UIA::MouseEventData release{x, y, 0, VT::UIA::MouseButton::Left, VT::UIA::MouseAction::Release};
    pane_->handleEvent(VT::UIA::EventCode::MouseButton, &release);
    paint();
}

std::vector<std::uint32_t> WizardRig::render()
{
    VT::GP::Region region;
    pane_->paint(region);
    pane_->draw(*canvas_, VT::GP::Region(), VT::VWL::Pane::drawAll);
    std::vector<std::uint32_t> out;
    out.reserve(627 * 335);
    for (int y = 0; y < 335; ++y) {
        for (int x = 0; x < 627; ++x) {
            out.push_back(*canvas_->getBuffer().pixelAt(x, y) & 0xFFFFFF);
        }
    }
    return out;
}

}  // namespace apptest
