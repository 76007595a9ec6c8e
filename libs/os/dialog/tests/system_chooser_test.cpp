#include "os/dialog/FileChooser.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"

#include "os/dialog/testing/FakeZenity.h"
#include "os/dialog/testing/TestPortal.h"

#include <gtest/gtest.h>

namespace os::dialog {
namespace {

using testkit::FakeZenity;

class SystemChooser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bus_ = new testkit::PrivateBus; }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(bus_->running()) << "dbus-daemon did not start"; }

    static FileChooserRequest request()
    {
        FileChooserRequest r;
        r.filters = {{"WAV File (*.wav)", "*.wav"}};
        return r;
    }
    static testkit::PrivateBus* bus_;
};
testkit::PrivateBus* SystemChooser::bus_ = nullptr;

TEST_F(SystemChooser, ThePortalComesFirst)
{
    testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    portal.answerWith({1, {}});
    FakeZenity zenity("printf '/from/zenity\\n'");
    const FileChooserAnswer answer =
        makeSystemFileChooser({bus_->address(), true, zenity.program()})->run(request());
    EXPECT_EQ(answer.outcome, Outcome::cancelled);  // a cancelled portal dialog is not asked again elsewhere
    EXPECT_EQ(portal.calls().size(), 1u);
    EXPECT_FALSE(zenity.ran());
}

TEST_F(SystemChooser, ZenityWhereNoPortalAnswers)
{
    FakeZenity zenity("printf '/from/zenity\\n'");
    const FileChooserAnswer answer =
        makeSystemFileChooser({bus_->address(), true, zenity.program()})->run(request());
    EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
    EXPECT_EQ(answer.path, "/from/zenity");
    EXPECT_TRUE(zenity.ran());
}

TEST_F(SystemChooser, NeitherGivesTheReasonsOfBoth)
{
    FileChooserAnswer answer =
        makeSystemFileChooser({bus_->address(), true, "/nonexistent/zenity"})->run(request());
    EXPECT_EQ(answer.outcome, Outcome::unavailable);
    EXPECT_NE(answer.reason.find("did not answer"), std::string::npos) << answer.reason;
    EXPECT_NE(answer.reason.find("zenity is not installed"), std::string::npos) << answer.reason;

    FakeZenity broken("echo 'cannot open display' >&2; exit 255");
    answer = makeSystemFileChooser({"unix:path=/nonexistent/bus", true, broken.program()})->run(request());
    EXPECT_EQ(answer.outcome, Outcome::unavailable);
    EXPECT_NE(answer.reason.find("no session bus"), std::string::npos) << answer.reason;
    EXPECT_NE(answer.reason.find("cannot open display"), std::string::npos) << answer.reason;
}

FileChooser* nestedChooser = nullptr;
FileChooserAnswer nestedAnswer;
void openAnother(msg::WindowHandle, std::uint32_t, std::uintptr_t id, std::uint32_t)
{
    msg::killTimer(msg::WindowHandle{}, id);
    nestedAnswer = nestedChooser->run(FileChooserRequest{});
}

TEST_F(SystemChooser, OneDialogAtATime)
{
    FakeZenity slow("sleep 0.5; printf '/first\\n'");
    const auto chooser = makeSystemFileChooser({bus_->address(), false, slow.program()});
    nestedChooser = chooser.get();
    nestedAnswer = {};
    msg::setTimer(msg::WindowHandle{}, 0, 50, openAnother);
    const FileChooserAnswer answer = chooser->run(request());
    EXPECT_EQ(answer.outcome, Outcome::confirmed) << answer.reason;
    EXPECT_EQ(answer.path, "/first");
    EXPECT_EQ(nestedAnswer.outcome, Outcome::failed);
    EXPECT_NE(nestedAnswer.reason.find("already open"), std::string::npos) << nestedAnswer.reason;
}

TEST(ProcessChooser, HeadlessAnswersWhatTheTestSays)
{
    setFileChooser(&headlessFileChooser());
    clearHeadlessRequests();
    FileChooserRequest r;
    r.title = "t";
    EXPECT_EQ(fileChooser().run(r).outcome, Outcome::unavailable);
    setHeadlessAnswer({Outcome::confirmed, "/chosen", 0, {}});
    const FileChooserAnswer answer = fileChooser().run(r);
    EXPECT_EQ(answer.outcome, Outcome::confirmed);
    EXPECT_EQ(answer.path, "/chosen");
    ASSERT_EQ(headlessRequests().size(), 2u);
    EXPECT_EQ(headlessRequests()[1].title, "t");
    setFileChooser(nullptr);
    EXPECT_NE(&fileChooser(), &headlessFileChooser());
}

}  // namespace
}  // namespace os::dialog
