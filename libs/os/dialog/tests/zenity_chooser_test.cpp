#include "os/dialog/FileChooser.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"

#include "os/dialog/testing/FakeZenity.h"

#include <gtest/gtest.h>

namespace os::dialog {
namespace {

using testkit::FakeZenity;

FileChooserRequest request(ChooserKind kind)
{
    FileChooserRequest r;
    r.kind = kind;
    r.title = "Where to";
    r.filters = {{"Audio Files (*.wav;*.aiff)", "*.wav;*.aiff"}, {"All Files (*.*)", "*.*"}};
    r.selectedFilter = 1;
    r.initialFolder = "/srv/takes";
    return r;
}

TEST(ZenityChooser, BuildsItsArgumentsFromTheRequest)
{
    struct Case {
        ChooserKind kind;
        std::string initialFile;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {ChooserKind::open,
         "",
         {"--file-selection", "--title=Where to", "--filename=/srv/takes/",
          "--file-filter=All Files (*.*) | *", "--file-filter=Audio Files (*.wav;*.aiff) | *.wav *.aiff"}},
        {ChooserKind::save,
         "/srv/takes/a b.wav",
         {"--file-selection", "--title=Where to", "--save", "--filename=/srv/takes/a b.wav",
          "--file-filter=All Files (*.*) | *", "--file-filter=Audio Files (*.wav;*.aiff) | *.wav *.aiff"}},
        {ChooserKind::folder,
         "/srv/ignored.wav",
         {"--file-selection", "--title=Where to", "--directory", "--filename=/srv/takes/"}},
    };
    for (const Case& c : cases) {
        FakeZenity zenity("printf '/srv/takes/chosen file\\n'; exit 0");
        FileChooserRequest r = request(c.kind);
        r.initialFile = c.initialFile;
        const FileChooserAnswer answer = makeZenityFileChooser(zenity.program())->run(r);
        EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
        EXPECT_EQ(answer.path, "/srv/takes/chosen file");
        EXPECT_EQ(answer.chosenFilter, -1);  // zenity does not tell
        EXPECT_EQ(zenity.args(), c.args);
    }
}

TEST(ZenityChooser, ExitStatusIsTheVerdict)
{
    struct Case {
        const char* body;
        Outcome outcome;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"exit 1", Outcome::cancelled, ""},
        {"echo 'cannot open display' >&2; exit 255", Outcome::unavailable, "cannot open display"},
        {"kill -9 $$", Outcome::unavailable, "signal 9"},
        {"printf 'relative/name\\n'; exit 0", Outcome::failed, "no absolute path"},
        {"exit 0", Outcome::failed, "no absolute path"},
    };
    for (const Case& c : cases) {
        FakeZenity zenity(c.body);
        const FileChooserAnswer answer =
            makeZenityFileChooser(zenity.program())->run(request(ChooserKind::open));
        EXPECT_EQ(answer.outcome, c.outcome) << c.body;
        EXPECT_TRUE(answer.path.empty()) << c.body;
        EXPECT_NE(answer.reason.find(c.reasonPart), std::string::npos) << c.body << ": " << answer.reason;
    }
    const FileChooserAnswer missing =
        makeZenityFileChooser("/nonexistent/zenity")->run(request(ChooserKind::open));
    EXPECT_EQ(missing.outcome, Outcome::unavailable);
    EXPECT_NE(missing.reason.find("cannot start"), std::string::npos) << missing.reason;
}

void quitNow(msg::WindowHandle, std::uint32_t, std::uintptr_t id, std::uint32_t)
{
    msg::killTimer(msg::WindowHandle{}, id);
    msg::postQuitMessage(3);
}

TEST(ZenityChooser, QuittingEndsTheDialog)
{
    FakeZenity zenity("sleep 30");
    msg::setTimer(msg::WindowHandle{}, 0, 100, quitNow);
    const auto started = std::chrono::steady_clock::now();
    const FileChooserAnswer answer = makeZenityFileChooser(zenity.program())->run(request(ChooserKind::save));
    EXPECT_EQ(answer.outcome, Outcome::cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    msg::Message m;
    ASSERT_EQ(static_cast<int>(msg::getMessage(m)), 0);
    EXPECT_EQ(m.wParam, 3u);
}

}  // namespace
}  // namespace os::dialog
