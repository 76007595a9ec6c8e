// The real program on its own X server and the simulated device: the whole road from the first page
// to FINISH, a device plugged in while the program runs, a device already up to date, and the About
// overlay. Each page is compared with the wizard drawn here in the same page, and the window's
// geometry is probed where the window's layout puts it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/EndToEnd.h"

using namespace vtdrive;
using namespace std::chrono_literals;

namespace {

TEST(EndToEnd, AWholeUpdateFromTheOfferToFinish)
{
    e2e::Run run = e2e::start("normal");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    s.movePointer(e2e::rest);
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot)) << toString(recognise(shot));
    e2e::expectGeometry(s, shot, true);
    e2e::expectLooksLike(s, e2e::renderUpdateAvailable(), "update-available", {e2e::wholeWindow});

    s.click(geometry::rightButton);
    ASSERT_TRUE(s.awaitPage(Page::updating, 20s, &shot));
    // The wheel turns: its picture changes from one look to the next.
    const Shot before = s.shoot();
    std::this_thread::sleep_for(200ms);
    const Shot after = s.shoot();
    if (recognise(after) == Page::updating) {
        EXPECT_GT(e2e::differing(before, after.pixels, {40, 206, 62, 228}), 0);
    }
    ASSERT_TRUE(s.awaitPage(Page::success, 60s, &shot)) << run.program->output();
    s.movePointer(e2e::rest);
    ASSERT_TRUE(s.awaitPage(Page::success, 2s, &shot));
    e2e::expectGeometry(s, shot, true);
    // The versions in the firmware panel are those the updated device reports: 0x0060 with 6/6.
    e2e::expectLooksLike(s, e2e::renderSuccess(), "success",
                         {e2e::firmwarePanel, e2e::infoPanel, e2e::buttonPanel});

    s.click(geometry::rightButton);
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

TEST(EndToEnd, NoDeviceThenTheDevicePluggedIn)
{
    e2e::Run run = e2e::start("plug-after=2000");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    s.movePointer(e2e::rest);
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::connect, 10s, &shot));
    e2e::expectLooksLike(s, e2e::renderConnect(), "connect", {e2e::wholeWindow});
    // Plugging in changes nothing by itself; RESCAN before it finds nothing.
    s.click(geometry::rightButton);
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(s.awaitPage(Page::connect, 1s, &shot));
    s.click(geometry::rightButton);
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot));
    // Closing the window while no update runs asks nothing.
    s.requestClose();
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

TEST(EndToEnd, ADeviceAlreadyUpToDate)
{
    e2e::Run run = e2e::start("version=0x0060,revisions=6/6");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    s.movePointer(e2e::rest);
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::upToDate, 10s, &shot));
    e2e::expectLooksLike(s, e2e::renderUpToDate(), "up-to-date", {e2e::wholeWindow});
    s.click(geometry::rightButton);
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

TEST(EndToEnd, TheAboutOverlayShowsTheVersionAndCloses)
{
    e2e::Run run = e2e::start("normal");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot));
    s.click(geometry::aboutButton);
    s.movePointer(e2e::rest);
    ASSERT_TRUE(s.awaitPage(Page::about, 5s, &shot));
    // The panel with the title, the version from the program's version block and the credits.
    e2e::expectLooksLike(s, e2e::renderAbout(), "about", {e2e::wholeWindow});
    s.click(geometry::overlay);
    EXPECT_TRUE(s.awaitPage(Page::updateAvailable, 5s, &shot));
    s.requestClose();
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

}  // namespace
