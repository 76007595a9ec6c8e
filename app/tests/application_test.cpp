// The application object without a display: its window and wizard, the About command, and the quit
// question while an update runs, answered by a recording alert handler.
#include <gtest/gtest.h>

#include "support/UpdaterRig.h"
#include "vt/app/FirmwareUpdaterApp.h"
#include "vt/gp/Alert.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Window.h"

namespace {

class ScriptedAlerts : public VT::GP::IAlertHandler {
public:
    ScriptedAlerts() { previous_ = VT::GP::setAlertHandler(this); }
    ~ScriptedAlerts() override { VT::GP::setAlertHandler(previous_); }

    std::int32_t show(std::string_view text_, std::int32_t* buttons_, std::int32_t* defaultAnswer_,
                      std::int32_t* icon_, const char** caption_) override
    {
        ++shown;
        text = std::string(text_);
        buttons = *buttons_;
        defaultAnswer = *defaultAnswer_;
        icon = *icon_;
        caption = *caption_;
        return answer;
    }

    std::int32_t answer = VT::GP::answerNo;
    int shown = 0;
    std::string text;
    std::int32_t buttons = -1, defaultAnswer = -1, icon = -1;
    const char* caption = "unset";

private:
    VT::GP::IAlertHandler* previous_ = nullptr;
};

TEST(FirmwareUpdaterApp, QuittingDuringAnUpdateNeedsTheUsersYes)
{
    apptest::startLibraries();
    struct Case {
        const char* name;
        bool running;
        std::int32_t answer;
        bool asked;
        std::uint8_t allow;
        int stops;
    };
    const Case cases[] = {
        {"no update running: no question", false, VT::GP::answerYes, false, 1, 0},
        {"Yes stops the worker and quits", true, VT::GP::answerYes, true, 1, 1},
        {"No keeps everything running", true, VT::GP::answerNo, true, 0, 0},
        {"a box that could not be shown answers Ok: no quit", true, VT::GP::answerOk, true, 0, 0},
        {"any other answer: no quit", true, VT::GP::answerCancel, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::ScriptedEngine e;
        e.running = c.running;
        auto config = e.config();
        VT::FirmwareUpdaterApp app(config.get());
        ScriptedAlerts alerts;
        alerts.answer = c.answer;
        VT::UIA::AllowEventData allow;
        EXPECT_TRUE(app.handleEvent(VT::UIA::EventCode::QuitQuery, &allow) || !c.asked);
        EXPECT_EQ(alerts.shown, c.asked ? 1 : 0);
        EXPECT_EQ(allow.allow, c.allow);
        EXPECT_EQ(e.stops, c.stops);
        if (c.asked) {
            EXPECT_EQ(alerts.text,
                      "An update is currently in progress. Interrupting the update process may damage "
                      "the device.\nDo you really want to quit ?");
            EXPECT_EQ(alerts.buttons, VT::GP::alertYesNo);
            EXPECT_EQ(alerts.defaultAnswer, VT::GP::answerNo);
            EXPECT_EQ(alerts.icon, VT::GP::alertIconQuestion);
            EXPECT_EQ(alerts.caption, nullptr) << "the caption is the application title";
        }
    }
}

TEST(FirmwareUpdaterApp, InitialisationBuildsTheWizardOnItsFirstScanAndTheAboutCommandOpensTheOverlay)
{
    apptest::startLibraries();
    apptest::ScriptedEngine e;
    e.rescanAnswers = {false};
    auto config = e.config();
    VT::FirmwareUpdaterApp app(config.get());
    ASSERT_TRUE(app.initialize());
    EXPECT_STREQ(app.getName(), "HALDEN PIVRA Q7 G3 UPDATER");
    ASSERT_NE(app.getWizard(), nullptr);
    EXPECT_EQ(e.rescans, 1) << "the first scan runs while the window is built";
    EXPECT_EQ(app.getWizard()->getState(), VT::UpdateWizardMainWidget::Connect);
    EXPECT_FALSE(app.getWizard()->getAboutOverlay()->isVisible());
    VT::UIA::CommandEventData about{VT::FirmwareUpdaterApp::commandAbout};
    EXPECT_TRUE(app.handleEvent(VT::UIA::EventCode::Command, &about));
    EXPECT_TRUE(app.getWizard()->getAboutOverlay()->isVisible());
    if (VT::UIA::StandaloneWindow* window = app.getMainWindow()) {
        window->destroy();
    }
    app.shutdown(true);
}

// The worker writes into the wizard's result: whatever ended the loop, the application stops it while
// the wizard is still there.
TEST(FirmwareUpdaterApp, ShutDownStopsTheWorkerBeforeTheWizardGoes)
{
    apptest::startLibraries();
    apptest::ScriptedEngine e;
    auto config = e.config();
    auto app = std::make_unique<VT::FirmwareUpdaterApp>(config.get());
    ASSERT_TRUE(app->initialize());
    std::weak_ptr<VT::VWL::Widget> wizard = app->getWizard()->self();
    bool wizardThereAtStop = false;
    config->stopWorker = [&] {
        ++e.stops;
        wizardThereAtStop = !wizard.expired();
    };
    app->shutdown(true);
    app.reset();
    EXPECT_EQ(e.stops, 1);
    EXPECT_TRUE(wizardThereAtStop);
}

TEST(FirmwareUpdaterConfig, TheWindowTitleIsTheUpdaterNameAndTheVersionComesFromTheVersionBlock)
{
    apptest::ScriptedEngine e;
    auto config = e.config();
    EXPECT_EQ(config->windowTitle, "HPQ7G3 Updater");
    EXPECT_EQ(config->applicationTitle, "HALDEN PIVRA Q7 G3 UPDATER");
    // No main module in this program: the supplied text stays.
    EXPECT_EQ(config->updaterVersion, "1.3.0 (R202)");
}

}  // namespace
