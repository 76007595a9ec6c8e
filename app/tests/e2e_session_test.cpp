// The real program's life with its user: closing the window during an update asks, and only Yes
// quits; a second start hands its argument to the running one and ends.
#include <gtest/gtest.h>

#include <thread>

#include "support/EndToEnd.h"

using namespace vtdrive;
using namespace std::chrono_literals;
namespace testkit = os::x11::testkit;

namespace {

// The quit question: an alert box captioned with the application title.
testkit::XWindow awaitQuestion(Session& s)
{
    testkit::XWindow box = 0;
    testkit::waitUntil(
        [&] {
            box = s.client().findWindow("HALDEN PIVRA Q7 G3 UPDATER");
            return box != 0 && s.client().viewable(box);
        },
        10s);
    if (box) {
        // Keys go to the box under the pointer whether or not it took the focus itself.
        int x = 0, y = 0;
        s.client().originOf(box, x, y);
        s.client().movePointer(x + 20, y + 20);
        std::this_thread::sleep_for(200ms);
    }
    return box;
}

TEST(EndToEndSession, ClosingDuringAnUpdateAsksAndOnlyYesQuits)
{
    // Slow blocks: the transfer lasts long enough for two questions.
    e2e::Run run = e2e::start("poll=150");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot));
    s.click(geometry::rightButton);
    ASSERT_TRUE(s.awaitPage(Page::updating, 20s, &shot));

    // No (the default, Return) keeps the window and the update.
    s.requestClose();
    testkit::XWindow box = awaitQuestion(s);
    ASSERT_NE(box, 0u) << run.program->output();
    s.client().tap(testkit::keys::returnKey);
    EXPECT_TRUE(
        testkit::waitUntil([&] { return s.client().findWindow("HALDEN PIVRA Q7 G3 UPDATER") == 0; }, 5s));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(run.program->running());
    EXPECT_TRUE(s.awaitPage(Page::updating, 2s, &shot)) << toString(recognise(shot));

    // Yes (one button to the left of the default) stops the worker and quits.
    s.requestClose();
    box = awaitQuestion(s);
    ASSERT_NE(box, 0u);
    s.client().tap(testkit::keys::left);
    s.client().tap(testkit::keys::returnKey);
    EXPECT_EQ(run.program->waitExit(10s), 0) << run.program->output();
}

TEST(EndToEndSession, ASecondStartHandsOverItsArgumentAndEnds)
{
    e2e::Run first = e2e::start("normal");
    ASSERT_TRUE(first.session);
    Shot shot;
    ASSERT_TRUE(first.session->awaitPage(Page::updateAvailable, 10s, &shot));
    // An existing file as its argument: the first instance is told, the second opens no window.
    Program second(VT_UPDATER_PROGRAM, e2e::display(), "normal", {VT_UPDATER_PROGRAM});
    EXPECT_EQ(second.waitExit(20s), 0) << second.output();
    EXPECT_TRUE(first.program->running());
    EXPECT_TRUE(first.session->client().viewable(first.session->window()));
    EXPECT_EQ(first.session->client().findWindow("HPQ7G3 Updater"), first.session->window());
    EXPECT_TRUE(first.session->awaitPage(Page::updateAvailable, 2s, &shot));
    first.session->requestClose();
    EXPECT_EQ(first.program->waitExit(10s), 0);
}

}  // namespace
