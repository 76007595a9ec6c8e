// File dialogs through the desktop's choosers: a stand-in portal on a private session bus, a
// stand-in zenity, and neither.
#include "vt/uia/FileDialog.h"

#include "os/dialog/FileChooser.h"
#include "os/msg/Display.h"
#include "os/msg/Window.h"
#include "os/x11/SystemDisplay.h"
#include "os/x11/testing/Xvfb.h"
#include "vt/gp/Log.h"

#include "os/dialog/testing/FakeZenity.h"
#include "os/dialog/testing/TestPortal.h"

#include <gtest/gtest.h>

#include <sstream>

namespace VT::UIA {
namespace {

using os::dialog::testkit::FakeZenity;
using os::dialog::testkit::PortalFilter;

class FileDialogOnTheDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GP::FileTypeRegistry::registerBuiltins();
        bus_ = new os::dialog::testkit::PrivateBus;
    }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
        GP::FileTypeRegistry::clear();
    }
    void SetUp() override { ASSERT_TRUE(bus_->running()) << "dbus-daemon did not start"; }
    void TearDown() override { os::dialog::setFileChooser(nullptr); }

    // The system chooser on the private bus, with `zenity` as its fall-back.
    void useDesktop(const std::string& zenity)
    {
        chooser_ = os::dialog::makeSystemFileChooser({bus_->address(), true, zenity});
        os::dialog::setFileChooser(chooser_.get());
    }

    static const GP::FileTypeGroup* group(int index) { return GP::getFileTypeGroup(index); }
    static os::dialog::testkit::PrivateBus* bus_;
    std::unique_ptr<os::dialog::FileChooser> chooser_;
};
os::dialog::testkit::PrivateBus* FileDialogOnTheDesktop::bus_ = nullptr;

TEST_F(FileDialogOnTheDesktop, OpenThroughThePortal)
{
    os::dialog::testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    portal.answerWith({0, {"file:///srv/takes/Loop%20%231.aiff"}, 3});
    useDesktop("/nonexistent/zenity");

    FileDialog dialog;
    dialog.setTitle("Open a take");
    dialog.setInitialPath(GP::Path("/srv/takes/"));
    dialog.groups = {group(GP::fileTypeGroupIndex::audio), group(GP::fileTypeGroupIndex::all)};
    dialog.preferredGroup = group(GP::fileTypeGroupIndex::audio);
    ASSERT_TRUE(dialog.run(FileDialog::kindOpen));
    EXPECT_EQ(dialog.resultPath.getFullPath(), "/srv/takes/Loop #1.aiff");
    EXPECT_EQ(dialog.resultPath.getFileType(), GP::getFileType(GP::fileTypeIndex::aiff));

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Open a take");
    EXPECT_EQ(calls[0].currentFolder, "/srv/takes/");
    const std::vector<PortalFilter> filters = {
        {"Audio Files (*.wav;*.aif;*.aiff)", {{0, "*.wav"}, {0, "*.aif"}, {0, "*.aiff"}}},
        {"WAV File (*.wav)", {{0, "*.wav"}}},
        {"AIFF File (*.aif)", {{0, "*.aif"}}},
        {"AIFF File (*.aiff)", {{0, "*.aiff"}}},
        {"All Files (*.*)", {{0, "*"}}},
    };
    EXPECT_EQ(calls[0].filters, filters);
    EXPECT_EQ(calls[0].currentFilter, filters[0]);
}

TEST_F(FileDialogOnTheDesktop, SaveAddsTheExtensionOfTheFilterTheUserChose)
{
    os::dialog::testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    useDesktop("/nonexistent/zenity");
    FileDialog dialog;
    dialog.groups = {group(GP::fileTypeGroupIndex::audio)};
    dialog.setInitialPath(GP::Path("/home/user/take.wav"));

    portal.answerWith({0, {"file:///home/user/take1"}, 0});  // the wav entry
    ASSERT_TRUE(dialog.run(FileDialog::kindSave));
    EXPECT_EQ(dialog.resultPath.getFullPath(), "/home/user/take1.wav");
    EXPECT_EQ(dialog.resultPath.getFileType(), GP::getFileType(GP::fileTypeIndex::wav));
    EXPECT_EQ(dialog.chosenExtension, "wav");

    portal.answerWith({0, {"file:///home/user/take2"}, 2});  // the aiff entry
    ASSERT_TRUE(dialog.run(FileDialog::kindSave));
    EXPECT_EQ(dialog.resultPath.getFullPath(), "/home/user/take2.aiff");
    EXPECT_EQ(dialog.chosenExtension, "aiff");

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[0].currentName, "take.wav");
    EXPECT_EQ(calls[0].currentFolder, "/home/user/");
    EXPECT_FALSE(calls[0].currentFilter);  // nothing chosen before
    // The second dialog starts on the filter chosen in the first.
    ASSERT_TRUE(calls[1].currentFilter);
    EXPECT_EQ(calls[1].currentFilter->name, "WAV File (*.wav)");
}

TEST_F(FileDialogOnTheDesktop, ZenityWhereNoPortalAnswers)
{
    FakeZenity zenity("printf '/home/user/song\\n'");
    useDesktop(zenity.program());
    FileDialog dialog;
    dialog.groups = {group(GP::fileTypeGroupIndex::midiSequence)};
    ASSERT_TRUE(dialog.run(FileDialog::kindSave));
    EXPECT_EQ(dialog.resultPath.getFullPath(), "/home/user/song.mid");
    const auto args = zenity.args();
    EXPECT_NE(std::find(args.begin(), args.end(), "--save"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), "--file-filter=MIDI File (*.mid) | *.mid"), args.end());
}

TEST_F(FileDialogOnTheDesktop, ThePortalsDialogBelongsToTheOwnerWindow)
{
    ASSERT_TRUE(os::x11::testkit::Xvfb::shared().running());
    auto display = os::x11::connect(os::x11::testkit::Xvfb::shared().name());
    ASSERT_TRUE(display);
    os::msg::setDisplay(display.get());
    os::msg::registerClass(os::msg::WindowClass{"dialog owner", os::msg::defWindowProc});
    const os::msg::WindowHandle owner =
        os::msg::createWindow(os::msg::CreateWindowArgs{.className = "dialog owner"});
    ASSERT_TRUE(owner);
    ASSERT_TRUE(
        display->createSurface(owner, os::msg::SurfaceSpec{.title = "owner", .client = {0, 0, 100, 100}}));

    os::dialog::testkit::TestPortal portal(bus_->address());
    ASSERT_TRUE(portal.ready());
    portal.answerWith({1, {}});
    useDesktop("/nonexistent/zenity");
    FileDialog dialog;
    EXPECT_FALSE(dialog.run(FileDialog::kindOpen, owner));
    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].parentWindow, display->exportedHandle(owner));
    EXPECT_EQ(calls[0].parentWindow.substr(0, 4), "x11:");

    os::msg::destroyWindow(owner);
    os::msg::unregisterClass("dialog owner");
    os::msg::setDisplay(nullptr);
}

TEST_F(FileDialogOnTheDesktop, NeitherMeansNoDialogAndALogLine)
{
    useDesktop("/nonexistent/zenity");
    std::ostringstream log;
    GP::setLogStream(GP::logLevel, &log);
    FileDialog dialog;
    EXPECT_FALSE(dialog.run(FileDialog::kindOpen));
    GP::setLogStream(GP::logLevel, nullptr);
    EXPECT_TRUE(dialog.resultPath.isEmpty());
    EXPECT_NE(log.str().find("FileDialog: no file dialog:"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("zenity is not installed"), std::string::npos) << log.str();
}

}  // namespace
}  // namespace VT::UIA
