#pragma once
// The updater's tests: the libraries started as the module starts them, an engine whose answers a
// test scripts, and the wizard on a pane of the window's size with a canvas, painted and ticked the
// way the window does it.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vt/app/FirmwareUpdaterConfig.h"
#include "vt/app/UpdateWizardMainWidget.h"
#include "vt/vwl/BackgroundDrawingCanvas.h"
#include "vt/vwl/Pane.h"

namespace apptest {

// The foundation, the framework and the widget library, with the updater's stylesheet current; once
// per test program, without a display.
void startLibraries();

// The engine's side of the settings record.
struct Callbacks {
    VT::FirmwareUpdaterConfig::Check rescan, enterDfuMode, isInDfuMode;
    VT::FirmwareUpdaterConfig::StartUpgrade startUpgrade;
    VT::FirmwareUpdaterConfig::GetVersions getVersions;
    VT::FirmwareUpdaterConfig::Check isRunning;
    VT::FirmwareUpdaterConfig::Action stopWorker;
};

// An engine that answers as told and counts what it was asked.
struct ScriptedEngine {
    // Answers in turn; the last one repeats.
    std::deque<bool> rescanAnswers{true};
    std::deque<bool> enterAnswers{true};
    std::deque<bool> inDfuAnswers{false};
    bool startAnswer = true;
    std::string installed = "0.5.9";
    std::string available = "0.6.0";
    std::string serial = "PQ7G3-000417";
    bool updateAvailable = true;
    bool running = false;

    int rescans = 0, enters = 0, inDfuQueries = 0, starts = 0, stops = 0;
    std::atomic<int>* result = nullptr;

    Callbacks callbacks();
    // A settings record with the program's strings on these callbacks.
    std::unique_ptr<VT::FirmwareUpdaterConfig> config();
};

// The wizard with the program's strings on a 627 x 335 pane.
class WizardRig {
public:
    explicit WizardRig(ScriptedEngine& engine, std::string applicationTitle = "HALDEN PIVRA Q7 G3 UPDATER",
                       std::string updaterVersion = "1.3.0 (R202)");
    ~WizardRig();

    // connectCallbacks, then one window tick so that the first page is on screen.
    void connect();
    // One timer event of the window: the pane's tick, the dirty part painted, and the picture on
    // screen. Input handled before it was aimed at what the screen showed before.
    void tick(int n = 1);
    // A left click at a point of the window, as the window hands it to the pane.
    void click(int x, int y);
    void doubleClick(int x, int y);
    // The pointer moved to a point of the window without a button.
    void move(int x, int y);
    // Paints everything again and answers the canvas as 0x00RRGGBB rows.
    std::vector<std::uint32_t> render();

    VT::UpdateWizardMainWidget& wizard() { return *wizard_; }
    VT::VWL::Pane& pane() { return *pane_; }

private:
    void paint();

    ScriptedEngine& engine_;
    std::shared_ptr<VT::UpdateWizardMainWidget> wizard_;
    std::unique_ptr<VT::VWL::Pane> pane_;
    std::unique_ptr<VT::VWL::BackgroundDrawingCanvas> canvas_;
};

}  // namespace apptest
