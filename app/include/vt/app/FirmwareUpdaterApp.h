#pragma once
// The updater's application object: names the application, lets only one instance run, loads the
// stylesheet, builds the wizard into a fixed-size main window, and answers the quit query: quitting
// while an update runs needs the user's Yes and stops the worker first. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "vt/vwl/App.h"

namespace VT {

struct FirmwareUpdaterConfig;
class UpdateWizardMainWidget;

class FirmwareUpdaterApp : public VWL::App {
public:
    // Command identifiers this application answers besides the framework's.
    static constexpr std::int32_t commandAbout = 30003;
    static constexpr std::int32_t commandSupport = 40000;
    static constexpr std::int32_t commandWebSite = 40001;

    explicit FirmwareUpdaterApp(FirmwareUpdaterConfig* config);
    ~FirmwareUpdaterApp() override;

    // False when another instance runs (it has been told and brought to the front).
    bool initialize() override;
    bool handleEvent(std::int32_t code, void* data) override;
    // Stops the engine's worker (it writes into the wizard), then destroys a main window that is
    // still there (the loop ended without a quit that closed it), so that it and its share of the
    // wizard go before the libraries stop.
    void shutdown(bool startResult) override;

    // The wizard, while the application holds it.
    UpdateWizardMainWidget* getWizard() const { return wizard_.get(); }

private:
    std::function<void()> showAbout;
    FirmwareUpdaterConfig* config;
    std::shared_ptr<UpdateWizardMainWidget> wizard_;
};

}  // namespace VT
