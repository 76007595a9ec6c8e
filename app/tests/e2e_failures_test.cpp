// The real program on the simulated device when the transfer fails or the device comes back wrong:
// each lands on the error page with its number, as the wizard drawn here shows it, and QUIT ends
// the program with exit code 0.
#include <gtest/gtest.h>

#include "support/EndToEnd.h"

using namespace vtdrive;
using namespace std::chrono_literals;

namespace {

struct Failure {
    const char* name;
    const char* scenario;
    int error;                   // the number the page shows
    const char* installedAfter;  // what the device reports once back
};

class EndToEndFailures : public ::testing::TestWithParam<Failure> {};

TEST_P(EndToEndFailures, LandsOnTheErrorPageWithItsNumber)
{
    const Failure& f = GetParam();
    e2e::Run run = e2e::start(f.scenario);
    ASSERT_TRUE(run.session);
    Session& s = *run.session;
    Shot shot;
    ASSERT_TRUE(s.awaitPage(Page::updateAvailable, 10s, &shot));
    s.click(geometry::rightButton);
    if (!s.awaitPage(Page::updating, 20s, &shot)) {
        e2e::keep(shot, "not-updating");
        FAIL() << toString(recognise(shot)) << run.program->output();
    }
    ASSERT_TRUE(s.awaitPage(Page::error, 60s, &shot)) << toString(recognise(shot)) << run.program->output();
    s.movePointer(e2e::rest);
    e2e::expectGeometry(s, shot, true);
    e2e::expectLooksLike(s, e2e::renderError(f.error, f.installedAfter), f.name,
                         {e2e::firmwarePanel, e2e::infoPanel, e2e::buttonPanel});
    s.click(geometry::rightButton);
    EXPECT_EQ(run.program->waitExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EndToEndFailures,
    ::testing::Values(Failure{"StallDuringTheDownload", "stall-at=dnload:5", -2, "0.5.9"},
                      Failure{"ErrorStatusAfterABlock", "status-at=dnload:3", -2, "0.5.9"},
                      Failure{"UnpluggedDuringTheDownload", "unplug-at=dnload:10", -2, "0.5.9"},
                      Failure{"AnotherVersionAfterTheUpdate", "after-version=0x0061", 1, "0.6.1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
