// The wizard's pages and state machine on a pane of the window's size, with an engine whose answers
// each test scripts; clicks go through the pane as the window hands them over.
#include <gtest/gtest.h>

#include <chrono>

#include "os/core/Clock.h"
#include "support/UpdaterRig.h"
#include "vt/app/SpinningProgressWheel.h"

using apptest::ScriptedEngine;
using apptest::WizardRig;
using State = VT::UpdateWizardMainWidget::State;

namespace {

// Where the window shows the buttons: the panel fills from the right.
constexpr int rightX = 546, leftX = 434, buttonY = 296;

std::string attribute(VT::VWL::Widget& w, const char* name)
{
    const std::string* value = w.getAttribute(vt::symbol(name));
    return value ? *value : "(none)";
}

struct PageLook {
    const char* name;
    const char* text;
    const char* background;
    const char* icon;
    const char* action;  // its text; "<disabled>" when hidden
    bool actionShown;
    const char* quit;
    bool quitShown;
    const char* installedState;
    bool iconShown;
    bool wheelShown;
    const char* actionFocus;
    const char* quitFocus;
};

void expectLook(VT::UpdateWizardMainWidget& w, const PageLook& p)
{
    SCOPED_TRACE(p.name);
    EXPECT_EQ(w.getInfoLabel()->getText(), p.text);
    EXPECT_EQ(attribute(*w.getInfoPanel(), "background"), p.background);
    EXPECT_EQ(attribute(*w.getInfoIcon(), "icon"), p.icon);
    EXPECT_EQ(w.getActionButton()->getText(), p.action);
    EXPECT_EQ(w.getActionButton()->isVisible(), p.actionShown);
    EXPECT_EQ(w.getQuitButton()->getText(), p.quit);
    EXPECT_EQ(w.getQuitButton()->isVisible(), p.quitShown);
    EXPECT_EQ(attribute(*w.getInstalledVersionValue(), "state"), p.installedState);
    EXPECT_EQ(w.getInfoIcon()->isVisible(), p.iconShown);
    EXPECT_EQ(w.getWheel()->isVisible(), p.wheelShown);
    EXPECT_EQ(w.getWheel()->active, p.wheelShown);
    EXPECT_EQ(attribute(*w.getActionButton(), "hasFocus"), p.actionFocus);
    EXPECT_EQ(attribute(*w.getQuitButton(), "hasFocus"), p.quitFocus);
}

const char* const connectText = "Please connect your Halden Pivra Q7 G3 and click RESCAN.";
const char* const availableText = "A firmware update is available for your Halden Pivra Q7 G3. To update the "
                                  "firmware now, click UPDATE. To "
                                  "update the firmware later, click QUIT.";
const char* const updatingText =
    "Please stand by while your Halden Pivra Q7 G3 is being updated and do not disconnect it from USB.";

std::string errorText(int n)
{
    return "An error occurred while updating your Halden Pivra Q7 G3 (error " + std::to_string(n) +
           "). Please disconnect the Halden Pivra Q7 G3, unpower it and quit the HPQ7G3 Updater. Then "
           "reconnect the "
           "Halden Pivra Q7 G3, restart HPQ7G3 Updater and try performing the update again. Alternatively "
           "contact "
           "the VT Technical Support.";
}

TEST(WizardPages, EachPageSetsItsTextButtonsAttributesAndWheel)
{
    // Connect: no device at the first scan.
    {
        ScriptedEngine e;
        e.rescanAnswers = {false};
        WizardRig rig(e);
        EXPECT_EQ(rig.wizard().getActionButton()->getText(), "?ACTION?");
        rig.connect();
        EXPECT_EQ(rig.wizard().getState(), State::Connect);
        expectLook(rig.wizard(), {"connect", connectText, "info", "error", "RESCAN", true, "QUIT", true,
                                  "(none)", true, false, "true", "false"});
        EXPECT_EQ(rig.wizard().getUpdaterVersionValue()->getText(), "0.6.0");
        EXPECT_EQ(rig.wizard().getInstalledVersionValue()->getText(), "-");
        EXPECT_EQ(rig.wizard().getSerialNumberValue()->getText(), "-");
        EXPECT_TRUE(rig.wizard().getDeviceImageOverlay()->isVisible());
    }
    // Up to date: the window opens on it with QUIT focused.
    {
        ScriptedEngine e;
        e.updateAvailable = false;
        e.installed = "0.6.0";
        WizardRig rig(e);
        rig.connect();
        EXPECT_EQ(rig.wizard().getState(), State::UpToDate);
        expectLook(rig.wizard(),
                   {"up to date", "Currently there is no newer firmware for your Halden Pivra Q7 G3.", "ok",
                    "ok", "<disabled>", false, "QUIT", true, "success", true, false, "false", "true"});
        EXPECT_FALSE(rig.wizard().getDeviceImageOverlay()->isVisible());
        EXPECT_EQ(rig.wizard().getSerialNumberValue()->getText(), "PQ7G3-000417");
    }
    // Update available, then updating, then success.
    {
        ScriptedEngine e;
        WizardRig rig(e);
        rig.connect();
        EXPECT_EQ(rig.wizard().getState(), State::UpdateAvailable);
        expectLook(rig.wizard(), {"update available", availableText, "info", "error", "UPDATE", true, "QUIT",
                                  true, "fail", true, false, "true", "false"});
        EXPECT_EQ(rig.wizard().getInstalledVersionValue()->getText(), "0.5.9");
        rig.click(rightX, buttonY);
        EXPECT_EQ(rig.wizard().getState(), State::Updating);
        EXPECT_EQ(e.starts, 1);
        // The focus look stays as the page before left it.
        expectLook(rig.wizard(), {"updating", updatingText, "info", "error", "<disabled>", false, "QUIT",
                                  false, "neutral", false, true, "true", "false"});
        e.installed = "0.6.0";
        *e.result = 1;
        rig.tick();
        EXPECT_EQ(rig.wizard().getState(), State::Success);
        expectLook(rig.wizard(),
                   {"success", "The firmware of your Halden Pivra Q7 G3 was successfully updated.", "ok",
                    "ok", "<disabled>", false, "FINISH", true, "success", true, false, "false", "true"});
        EXPECT_EQ(rig.wizard().getInstalledVersionValue()->getText(), "0.6.0");
    }
    // DFU entry failed.
    {
        ScriptedEngine e;
        e.enterAnswers = {false};
        WizardRig rig(e);
        rig.connect();
        rig.tick();
        rig.click(rightX, buttonY);
        EXPECT_EQ(rig.wizard().getState(), State::DfuEntryFailed);
        expectLook(
            rig.wizard(),
            {"dfu failed",
             "Your Halden Pivra Q7 G3 failed to boot into firmware update mode and could not be properly "
             "updated. To boot your Halden Pivra Q7 G3 into firmware update mode, please power-cycle it and "
             "click RETRY.",
             "error", "error", "RETRY", true, "QUIT", true, "neutral", true, false, "true", "false"});
    }
}

TEST(WizardPages, TheErrorPageNamesTheResultTheDeviceThriceAndTheUpdaterTwice)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    ASSERT_EQ(rig.wizard().getState(), State::Updating);
    *e.result = -2;
    rig.tick();
    EXPECT_EQ(rig.wizard().getState(), State::Error);
    expectLook(rig.wizard(), {"error", errorText(-2).c_str(), "error", "error", "<disabled>", false, "QUIT",
                              true, "neutral", true, false, "false", "true"});
}

// From the update-available page, after UPDATE, with the worker's result and what the rescans answer.
struct ResultCase {
    const char* name;
    int result;
    std::deque<bool> rescans;  // after the transfer
    const char* installedAfter;
    State state;
    int errorNumber;
    int rescansAsked;
    std::chrono::milliseconds slept;
};

class WizardResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(WizardResults, TheResultLeadsToItsPageAfterTheRescansItNeeds)
{
    const ResultCase& c = GetParam();
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    ASSERT_EQ(rig.wizard().getState(), State::Updating);
    // While the worker runs the wizard polls on every tick and the wheel turns every second one.
    rig.tick(4);
    EXPECT_EQ(rig.wizard().getState(), State::Updating);
    EXPECT_EQ(attribute(*rig.wizard().getWheel(), "step"), "S2");

    e.rescans = 0;
    e.rescanAnswers = c.rescans;
    e.installed = c.installedAfter;
    *e.result = c.result;
    const auto before = clock.now();
    rig.tick();
    EXPECT_EQ(clock.now() - before, c.slept);
    EXPECT_EQ(e.rescans, c.rescansAsked);
    EXPECT_EQ(rig.wizard().getState(), c.state);
    if (c.state == State::Error) {
        EXPECT_EQ(rig.wizard().getInfoLabel()->getText(), errorText(c.errorNumber));
    }
    // A final page polls no more.
    rig.tick(3);
    EXPECT_EQ(e.rescans, c.rescansAsked);
}

using namespace std::chrono_literals;
INSTANTIATE_TEST_SUITE_P(
    Outcomes, WizardResults,
    ::testing::Values(
        ResultCase{"BackWithTheCarriedVersion", 1, {true}, "0.6.0", State::Success, 0, 1, 0ms},
        ResultCase{"BackWithinTheFiveSeconds", 1, {false, true}, "0.6.0", State::Success, 0, 2, 5000ms},
        ResultCase{"NotBackInTwoScans", 1, {false}, "0.6.0", State::Error, 1, 2, 5000ms},
        ResultCase{"BackWithAnotherVersion", 1, {true}, "0.6.1", State::Error, 1, 1, 0ms},
        ResultCase{"NotInUpdateMode", -1, {true}, "0.6.0", State::Error, -1, 0, 0ms},
        ResultCase{"TransferFailed", -2, {true}, "0.6.0", State::Error, -2, 0, 0ms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WizardStates, ConnectRescansUntilADeviceIsThere)
{
    ScriptedEngine e;
    e.rescanAnswers = {false, false, true};
    WizardRig rig(e);
    rig.connect();
    EXPECT_EQ(e.rescans, 1);
    rig.click(rightX, buttonY);
    EXPECT_EQ(rig.wizard().getState(), State::Connect);
    rig.tick();
    rig.click(rightX, buttonY);
    EXPECT_EQ(e.rescans, 3);
    EXPECT_EQ(rig.wizard().getState(), State::UpdateAvailable);
}

TEST(WizardStates, RetryStartsWhenTheDeviceIsInUpdateModeOrEntersItAgain)
{
    struct Case {
        const char* name;
        std::deque<bool> inDfu, rescan, enter;  // answers after the failed entry
        State state;
        int rescans, enters;
    };
    const Case cases[] = {
        {"already in update mode", {true}, {true}, {true}, State::Updating, 0, 0},
        {"entered on the retry", {false}, {true}, {true}, State::Updating, 1, 1},
        {"entry refused again", {false}, {true}, {false}, State::DfuEntryFailed, 1, 1},
        {"device gone", {false}, {false}, {true}, State::DfuEntryFailed, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEngine e;
        e.enterAnswers = {false};
        WizardRig rig(e);
        rig.connect();
        rig.click(rightX, buttonY);
        ASSERT_EQ(rig.wizard().getState(), State::DfuEntryFailed);
        rig.tick();
        e.rescans = e.enters = 0;
        e.inDfuAnswers = c.inDfu;
        e.rescanAnswers = c.rescan;
        e.enterAnswers = c.enter;
        rig.click(rightX, buttonY);
        EXPECT_EQ(rig.wizard().getState(), c.state);
        EXPECT_EQ(e.inDfuQueries, 1);
        EXPECT_EQ(e.rescans, c.rescans);
        EXPECT_EQ(e.enters, c.enters);
    }
}

TEST(WizardStates, AWorkerThatCannotStartShowsTheErrorPage)
{
    ScriptedEngine e;
    e.startAnswer = false;
    WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    EXPECT_EQ(rig.wizard().getState(), State::Error);
    EXPECT_EQ(rig.wizard().getInfoLabel()->getText(), errorText(0));
}

// A click on RESCAN that finds the device changes the page under the pointer: neither the second
// click of a double click nor a click handled before the new page was painted may start the update.
TEST(WizardClicks, ADoubleClickOnRescanDoesNotStartTheUpdate)
{
    ScriptedEngine e;
    e.rescanAnswers = {false, true};
    WizardRig rig(e);
    rig.connect();
    rig.doubleClick(rightX, buttonY);
    EXPECT_EQ(rig.wizard().getState(), State::UpdateAvailable);
    EXPECT_EQ(e.enters, 0);
    // The offer, once seen, is taken by a click.
    rig.tick();
    rig.click(rightX, buttonY);
    EXPECT_EQ(e.enters, 1);
    EXPECT_EQ(rig.wizard().getState(), State::Updating);
}

TEST(WizardClicks, AClickQueuedWhileTheScanBlockedIsNotAnAnswerToTheNewPage)
{
    ScriptedEngine e;
    e.rescanAnswers = {false, true};
    WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    ASSERT_EQ(rig.wizard().getState(), State::UpdateAvailable);
    // Handled before any tick painted the new page.
    rig.click(rightX, buttonY);
    EXPECT_EQ(e.enters, 0);
    rig.tick();
    rig.click(rightX, buttonY);
    EXPECT_EQ(e.enters, 1);
}

TEST(WizardClicks, APressBeforeThePageChangedDoesNotCountOnTheNextPage)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    ASSERT_EQ(rig.wizard().getState(), State::UpdateAvailable);
    rig.wizard().getActionButton()->press.emit(nullptr, VT::GP::Point{});
    // The page changes between the press and its release.
    rig.wizard().showDfuFailedPage();
    rig.tick();
    VT::VWL::ButtonImpl::tSignalData single{0, 1, 0};
    rig.wizard().getActionButton()->click.emit(&single);
    EXPECT_EQ(e.enters, 0);
}

TEST(WizardClicks, QuitIsHiddenAndIgnoredWhileUpdating)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    ASSERT_EQ(rig.wizard().getState(), State::Updating);
    EXPECT_FALSE(rig.wizard().getQuitButton()->isVisible());
    rig.wizard().onQuitClicked();
    rig.click(leftX, buttonY);
    EXPECT_EQ(rig.wizard().getState(), State::Updating);
}

TEST(SpinningProgressWheel, StepsEverySecondTickThroughTwelveFrames)
{
    auto wheel = std::make_shared<VT::SpinningProgressWheel>();
    auto step = [&] { return attribute(*wheel, "step"); };
    wheel->onTick();
    EXPECT_EQ(wheel->tickCount, 0) << "inactive: nothing changes";
    wheel->active = true;
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        wheel->onTick();
        seen.push_back(step());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"(none)", "S1", "S1", "S2"}));
    for (int i = 0; i < 18; ++i) {
        wheel->onTick();
    }
    EXPECT_EQ(step(), "S11");
    wheel->onTick();
    wheel->onTick();
    EXPECT_EQ(step(), "S0");
    // Reactivation resets the count and the frame, not what is shown.
    wheel->onTick();
    wheel->onTick();
    wheel->tickCount = 0;
    wheel->frame = 0;
    EXPECT_EQ(step(), "S1");
    wheel->onTick();
    EXPECT_EQ(step(), "S1");
    wheel->onTick();
    EXPECT_EQ(step(), "S1");
    wheel->active = false;
    wheel->onTick();
    EXPECT_EQ(wheel->tickCount, 2);
}

TEST(AboutOverlay, CoversTheWizardWithThePanelCentredAndClosesOnAClick)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    rig.click(593, 28);
    const auto& overlay = rig.wizard().getAboutOverlay();
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->getSize(), (VT::VWL::Widget::Size{628, 336}));
    EXPECT_EQ(overlay->getMargins(), (VT::VWL::Widget::Sides{89, 31, 89, 31}));
    EXPECT_EQ(rig.wizard().getAboutVersion()->getText(), "HPQ7G3 Updater 1.3.0 (R202)");
    EXPECT_EQ(rig.wizard().getAboutFirmwareRevision()->getText(), "");
    rig.tick();
    rig.click(300, 160);
    EXPECT_FALSE(overlay->isVisible());
}

TEST(AboutOverlay, OpensDuringAnUpdateWhileTheWheelTurns)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    rig.click(rightX, buttonY);
    rig.tick();
    rig.click(593, 28);
    EXPECT_TRUE(rig.wizard().getAboutOverlay()->isVisible());
    rig.tick(4);
    EXPECT_EQ(attribute(*rig.wizard().getWheel(), "step"), "S2");
    EXPECT_EQ(rig.wizard().getState(), State::Updating);
}

// The overlay opens over the About button: the second click of a double click lands on what has
// just appeared (or gone) and must not undo the first.
TEST(AboutOverlay, ADoubleClickOpensOrClosesItOnce)
{
    ScriptedEngine e;
    WizardRig rig(e);
    rig.connect();
    const auto& overlay = rig.wizard().getAboutOverlay();
    rig.doubleClick(593, 28);
    EXPECT_TRUE(overlay->isVisible()) << "a double click on About leaves the overlay open";
    rig.tick();
    rig.doubleClick(593, 28);
    EXPECT_FALSE(overlay->isVisible()) << "a double click on the overlay leaves it closed";
}

TEST(AboutOverlay, MarginsOfAnOddSizeGiveTheRemainderToTheRightAndBottom)
{
    apptest::startLibraries();
    VT::UpdateWizardMainWidget w("d", "p", "c", "u", "t", "l", "v", "", "", "", "", "");
    w.setSize(627, 335);
    w.showAbout();
    EXPECT_EQ(w.getAboutOverlay()->getMargins(), (VT::VWL::Widget::Sides{88, 30, 89, 31}));
}

TEST(AboutOverlay, ATitleLongerThanThirtySixBytesTakesTheSmallerFont)
{
    apptest::startLibraries();
    const std::string t36(36, 'T');
    VT::UpdateWizardMainWidget at36("d", "p", "c", "u", t36, "l", "v", "", "", "", "", "");
    VT::UpdateWizardMainWidget at37("d", "p", "c", "u", t36 + "T", "l", "v", "", "", "", "", "");
    EXPECT_EQ(attribute(*at36.getAboutTitle(), "titleLength"), "(none)");
    EXPECT_EQ(attribute(*at37.getAboutTitle(), "titleLength"), "large");
}

}  // namespace
