#include "os/dialog/FileChooser.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"

#include "os/dialog/testing/TestPortal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace os::dialog {
namespace {

using testkit::PortalAnswer;
using testkit::PortalCall;
using testkit::PortalFilter;

class PortalChooser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus_ = new testkit::PrivateBus; }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(bus_->running()) << "dbus-daemon did not start"; }

    static FileChooserAnswer runOn(const std::string& address, const FileChooserRequest& request)
    {
        return makePortalFileChooser(address)->run(request);
    }
    static FileChooserAnswer run(const FileChooserRequest& request)
    {
        return runOn(bus_->address(), request);
    }

    static testkit::PrivateBus* bus_;
};
testkit::PrivateBus* PortalChooser::bus_ = nullptr;

FileChooserRequest openRequest()
{
    FileChooserRequest r;
    r.kind = ChooserKind::open;
    r.title = "Pick a take";
    r.filters = {{"Audio Files (*.wav;*.aif;*.aiff)", "*.wav;*.aif;*.aiff"},
                 {"WAV File (*.wav)", "*.wav"},
                 {"All Files (*.*)", "*.*"}};
    r.selectedFilter = 1;
    r.initialFolder = "/srv/takes";
    return r;
}

TEST_F(PortalChooser, OpenSendsTheRequestAndTakesTheChosenFile)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    portal.answerWith({0, {"file:///srv/takes/take%201%20%C3%A9.wav"}, 1});

    const FileChooserAnswer answer = run(openRequest());
    EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
    EXPECT_EQ(answer.path, "/srv/takes/take 1 \xC3\xA9.wav");
    EXPECT_EQ(answer.chosenFilter, 1);

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    const PortalCall& c = calls[0];
    EXPECT_EQ(c.method, "OpenFile");
    EXPECT_EQ(c.title, "Pick a take");
    EXPECT_EQ(c.parentWindow, "");
    EXPECT_FALSE(c.handleToken.empty());
    const std::vector<PortalFilter> filters = {
        {"Audio Files (*.wav;*.aif;*.aiff)", {{0, "*.wav"}, {0, "*.aif"}, {0, "*.aiff"}}},
        {"WAV File (*.wav)", {{0, "*.wav"}}},
        {"All Files (*.*)", {{0, "*"}}},  // every file, as on Windows; "*.*" would hide names without a dot
    };
    EXPECT_EQ(c.filters, filters);
    EXPECT_EQ(c.currentFilter, filters[1]);
    EXPECT_EQ(c.currentFolder, "/srv/takes");
    EXPECT_EQ(c.modal, true);
    EXPECT_EQ(c.multiple, false);
    EXPECT_FALSE(c.directory);
    EXPECT_FALSE(c.currentName);
    EXPECT_TRUE(c.otherOptions.empty());
}

TEST_F(PortalChooser, SaveNamesTheFileAndOffersAnExistingOne)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    portal.answerWith({0, {"file:///tmp/out/take1"}, 0});

    const std::string existing =
        (std::filesystem::temp_directory_path() / ("vt_portal_" + std::to_string(::getpid()) + ".wav"))
            .string();
    std::ofstream(existing) << "x";

    FileChooserRequest r;
    r.kind = ChooserKind::save;
    r.filters = {{"WAV File (*.wav)", "*.wav"}};
    r.initialFile = "/nowhere/new take.wav";
    FileChooserAnswer answer = run(r);
    EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
    EXPECT_EQ(answer.path, "/tmp/out/take1");
    EXPECT_EQ(answer.chosenFilter, 0);

    r.initialFile = existing;
    r.initialFolder = "/tmp";
    answer = run(r);
    std::filesystem::remove(existing);

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[0].currentName, "new take.wav");
    EXPECT_EQ(calls[0].currentFolder, "/nowhere");  // the file's folder when no folder is given
    EXPECT_FALSE(calls[0].currentFile);             // only a file that exists is offered as one
    EXPECT_FALSE(calls[0].multiple);
    EXPECT_FALSE(calls[0].currentFilter);
    EXPECT_EQ(calls[1].currentFile, existing);
    EXPECT_EQ(calls[1].currentFolder, "/tmp");
}

TEST_F(PortalChooser, FolderDialogAsksForADirectory)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    portal.answerWith({0, {"file:///srv/music"}});

    FileChooserRequest r;
    r.kind = ChooserKind::folder;
    r.initialFolder = "/srv";
    r.filters = {{"ignored", "*.x"}};
    const FileChooserAnswer answer = run(r);
    EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
    EXPECT_EQ(answer.path, "/srv/music");
    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].directory, true);
    EXPECT_TRUE(calls[0].filters.empty());
    EXPECT_EQ(calls[0].currentFolder, "/srv");
}

TEST_F(PortalChooser, EveryOtherAnswerIsNoFile)
{
    struct Case {
        const char* what;
        PortalAnswer answer;
        Outcome outcome;
    };
    PortalAnswer cancelled{1, {"file:///never"}};
    PortalAnswer other{2, {}};
    PortalAnswer noUris{0, {}};
    PortalAnswer remote{0, {"file://elsewhere.example/srv/a.wav"}};
    PortalAnswer web{0, {"https://example.org/a.wav"}};
    PortalAnswer badEscape{0, {"file:///srv/a%2Fb.wav"}};
    PortalAnswer oneString{0, {"file:///srv/a.wav"}};
    oneString.urisAsOneString = true;
    PortalAnswer refused;
    refused.failCall = true;
    const Case cases[] = {
        {"cancelled", cancelled, Outcome::cancelled},
        {"ended otherwise", other, Outcome::unavailable},
        {"no uris", noUris, Outcome::failed},
        {"a file of another machine", remote, Outcome::failed},
        {"no file URI", web, Outcome::failed},
        {"an escaped slash", badEscape, Outcome::failed},
        {"uris of the wrong type", oneString, Outcome::failed},
        {"the call refused", refused, Outcome::unavailable},
    };
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    for (const Case& c : cases) {
        portal.answerWith(c.answer);
        const FileChooserAnswer answer = run(openRequest());
        EXPECT_EQ(answer.outcome, c.outcome) << c.what;
        EXPECT_TRUE(answer.path.empty()) << c.what;
        EXPECT_EQ(answer.reason.empty(), c.outcome == Outcome::cancelled) << c.what << ": " << answer.reason;
    }
}

TEST_F(PortalChooser, NoPortalOrNoBusIsUnavailable)
{
    FileChooserAnswer answer = run(openRequest());  // nobody owns the portal's name on this bus
    EXPECT_EQ(answer.outcome, Outcome::unavailable);
    EXPECT_NE(answer.reason.find("did not answer"), std::string::npos) << answer.reason;

    answer = runOn("unix:path=/nonexistent/bus", openRequest());
    EXPECT_EQ(answer.outcome, Outcome::unavailable);
    EXPECT_NE(answer.reason.find("no session bus"), std::string::npos) << answer.reason;
}

TEST_F(PortalChooser, APortalThatGoesAwayEndsTheDialog)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    PortalAnswer vanish;
    vanish.vanish = true;
    portal.answerWith(vanish);
    const auto started = std::chrono::steady_clock::now();
    const FileChooserAnswer answer = run(openRequest());
    EXPECT_EQ(answer.outcome, Outcome::failed);
    EXPECT_NE(answer.reason.find("went away"), std::string::npos) << answer.reason;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

int ticks = 0;
void countTick(msg::WindowHandle, std::uint32_t, std::uintptr_t, std::uint32_t) { ++ticks; }
void quitNow(msg::WindowHandle, std::uint32_t, std::uintptr_t id, std::uint32_t)
{
    msg::killTimer(msg::WindowHandle{}, id);
    msg::postQuitMessage(7);
}

TEST_F(PortalChooser, TheProgramRunsOnWhileTheDialogIsOpen)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    PortalAnswer slow{0, {"file:///srv/a.wav"}};
    slow.delay = std::chrono::milliseconds(400);
    portal.answerWith(slow);
    ticks = 0;
    const std::uintptr_t timer = msg::setTimer(msg::WindowHandle{}, 0, 20, countTick);
    const FileChooserAnswer answer = run(openRequest());
    msg::killTimer(msg::WindowHandle{}, timer);
    EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
    EXPECT_GE(ticks, 5);
}

TEST_F(PortalChooser, QuittingClosesTheDialogAndKeepsTheQuit)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    PortalAnswer never{0, {"file:///srv/a.wav"}};
    never.delay = std::chrono::hours(1);
    portal.answerWith(never);
    msg::setTimer(msg::WindowHandle{}, 0, 100, quitNow);
    const FileChooserAnswer answer = run(openRequest());
    EXPECT_EQ(answer.outcome, Outcome::cancelled);

    msg::Message m;
    ASSERT_EQ(static_cast<int>(msg::getMessage(m)), 0);
    EXPECT_EQ(m.wParam, 7u);
    // The portal hears of it before long.
    for (int i = 0; i < 200 && portal.closed().empty(); ++i)
        ::usleep(10'000);
    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(portal.closed().size(), 1u);
    EXPECT_NE(portal.closed()[0].find(calls[0].handleToken), std::string::npos);
}

}  // namespace
}  // namespace os::dialog
