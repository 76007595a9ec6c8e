// The real program on a simulated device that does not come back in update mode in time: the page
// that asks for a power cycle, and RETRY, which starts the update once the device is there; and a
// device that ignores the switch, where RETRY keeps the page.
#include <gtest/gtest.h>

#include <thread>

#include "support/EndToEnd.h"

using namespace vtdrive;
using namespace std::chrono_literals;

namespace {

TEST(EndToEndRetry, ADeviceLateInUpdateModeIsUpdatedOnRetry)
{
    // Back six seconds after it drops off: after the switch's five-second wait, and after the worker's.
    e2e::Run run = e2e::start("reenum-delay=6000");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot));
    s.click(geometry::rightButton);
    ASSERT_TRUE(s.awaitPage(Page::dfuFailed, 30s, &shot)) << toString(recognise(shot));
    s.movePointer(e2e::rest);
    e2e::expectLooksLike(s, e2e::renderDfuFailed(), "dfu-failed",
                         {e2e::firmwarePanel, e2e::infoPanel, e2e::buttonPanel});
    std::this_thread::sleep_for(1500ms);
    s.click(geometry::rightButton);
    ASSERT_TRUE(s.awaitPage(Page::updating, 10s, &shot));
    // The device is back within the wizard's second look, five seconds after its first.
    ASSERT_TRUE(s.awaitPage(Page::success, 60s, &shot)) << toString(recognise(shot));
    s.click(geometry::rightButton);
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

TEST(EndToEndRetry, ADeviceThatIgnoresTheSwitchKeepsThePageOnRetry)
{
    e2e::Run run = e2e::start("ignore-detach");
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot));
    s.click(geometry::rightButton);
    ASSERT_TRUE(s.awaitPage(Page::dfuFailed, 30s, &shot));
    std::this_thread::sleep_for(300ms);
    s.click(geometry::rightButton);
    // RETRY switches again (five seconds), and the page stays.
    std::this_thread::sleep_for(7s);
    EXPECT_TRUE(s.awaitPage(Page::dfuFailed, 10s, &shot)) << toString(recognise(shot));
    s.requestClose();
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

}  // namespace
