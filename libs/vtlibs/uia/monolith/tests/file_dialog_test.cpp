#include "vt/uia/FileDialog.h"

#include "os/dialog/FileChooser.h"
#include "vt/gp/Log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

namespace VT::UIA {
namespace {

using os::dialog::ChooserKind;
using os::dialog::FileChooserAnswer;
using os::dialog::FileChooserRequest;
using os::dialog::FileFilter;
using os::dialog::Outcome;

class FileDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GP::FileTypeRegistry::registerBuiltins(); }
    static void TearDownTestSuite() { GP::FileTypeRegistry::clear(); }
    void SetUp() override
    {
        os::dialog::setFileChooser(&os::dialog::headlessFileChooser());
        os::dialog::clearHeadlessRequests();
        os::dialog::setHeadlessAnswer({Outcome::cancelled, {}, -1, {}});
    }
    void TearDown() override { os::dialog::setFileChooser(nullptr); }

    static FileChooserRequest lastRequest()
    {
        const auto requests = os::dialog::headlessRequests();
        return requests.empty() ? FileChooserRequest{} : requests.back();
    }
    static const GP::FileTypeGroup* group(int index) { return GP::getFileTypeGroup(index); }
};

TEST_F(FileDialogTest, OpenWithoutGroupsHasNoFilterAndStartsInTheCurrentDirectory)
{
    FileDialog dialog;
    EXPECT_FALSE(dialog.run(FileDialog::kindOpen));
    const FileChooserRequest r = lastRequest();
    EXPECT_EQ(r.kind, ChooserKind::open);
    EXPECT_TRUE(r.filters.empty());
    EXPECT_EQ(r.selectedFilter, -1);
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(r.initialFolder, std::string(cwd) + "/");
    EXPECT_TRUE(r.initialFile.empty());
    EXPECT_TRUE(r.title.empty());
}

TEST_F(FileDialogTest, OpenFiltersListGroupsThenExtensionsThenAll)
{
    FileDialog dialog;
    dialog.setTitle("Load");
    dialog.groups = {group(GP::fileTypeGroupIndex::all), group(GP::fileTypeGroupIndex::audio),
                     group(GP::fileTypeGroupIndex::midiSequence)};
    dialog.preferredGroup = group(GP::fileTypeGroupIndex::midiSequence);
    dialog.run(FileDialog::kindOpen);
    const FileChooserRequest r = lastRequest();
    const std::vector<FileFilter> expected = {
        {"Audio Files (*.wav;*.aif;*.aiff)", "*.wav;*.aif;*.aiff"},
        {"Midi Sequences (*.mid)", "*.mid"},
        // a group of one extension lists no entry for it
        {"WAV File (*.wav)", "*.wav"},
        {"AIFF File (*.aif)", "*.aif"},
        {"AIFF File (*.aiff)", "*.aiff"},
        {"All Files (*.*)", "*.*"},
    };
    EXPECT_EQ(r.filters, expected);
    EXPECT_EQ(r.selectedFilter, 1);
    EXPECT_EQ(r.title, "Load");
    std::string defaultExtension;
    dialog.filterTexts(&defaultExtension);
    EXPECT_EQ(defaultExtension, "wav");
    ASSERT_EQ(dialog.filterEntries.size(), 6u);
    EXPECT_EQ(dialog.filterEntries[0].group, group(GP::fileTypeGroupIndex::audio));
    EXPECT_TRUE(dialog.filterEntries[0].extension.empty());
    EXPECT_EQ(dialog.filterEntries[2].group, nullptr);
    EXPECT_EQ(dialog.filterEntries[2].extension, "wav");
    EXPECT_FALSE(dialog.filterEntries[2].save);
}

TEST_F(FileDialogTest, SaveFiltersAreExtensionsWithoutAll)
{
    FileDialog dialog;
    dialog.groups = {group(GP::fileTypeGroupIndex::audio), group(GP::fileTypeGroupIndex::all)};
    dialog.chosenExtension = "aif";
    dialog.run(FileDialog::kindSave);
    const FileChooserRequest r = lastRequest();
    EXPECT_EQ(r.kind, ChooserKind::save);
    const std::vector<FileFilter> expected = {
        {"WAV File (*.wav)", "*.wav"}, {"AIFF File (*.aif)", "*.aif"}, {"AIFF File (*.aiff)", "*.aiff"}};
    EXPECT_EQ(r.filters, expected);
    EXPECT_EQ(r.selectedFilter, 1);
    for (const auto& e : dialog.filterEntries)
        EXPECT_TRUE(e.save);
}

TEST_F(FileDialogTest, SavedNamesGetTheChosenFiltersExtension)
{
    struct Case {
        const char* typed;
        int chosenFilter;            // as the chooser reports it
        const char* previousChoice;  // chosen extension before the run
        const char* result;
        int type;
        const char* chosenAfter;
    };
    const Case cases[] = {
        {"/tmp/take1", 0, "", "/tmp/take1.wav", GP::fileTypeIndex::wav, "wav"},
        {"/tmp/take1", 2, "", "/tmp/take1.aiff", GP::fileTypeIndex::aiff, "aiff"},
        {"/tmp/take1.WAV", 0, "", "/tmp/take1.WAV", GP::fileTypeIndex::wav, "wav"},
        // a chooser that does not say keeps the filter it was asked to show, or the first
        {"/tmp/take1", -1, "aif", "/tmp/take1.aif", GP::fileTypeIndex::aiff, "aif"},
        {"/tmp/take1", -1, "", "/tmp/take1.wav", GP::fileTypeIndex::wav, "wav"},
        {"/tmp/take1", 9, "", "/tmp/take1.wav", GP::fileTypeIndex::wav, "wav"},
    };
    for (const Case& c : cases) {
        FileDialog dialog;
        dialog.groups = {group(GP::fileTypeGroupIndex::audio)};
        dialog.chosenExtension = c.previousChoice;
        os::dialog::setHeadlessAnswer({Outcome::confirmed, c.typed, c.chosenFilter, {}});
        ASSERT_TRUE(dialog.run(FileDialog::kindSave)) << c.typed;
        EXPECT_EQ(dialog.resultPath.getFullPath(), c.result) << c.typed << " " << c.chosenFilter;
        EXPECT_EQ(dialog.resultPath.getFileType(), GP::getFileType(c.type))
            << c.typed << " " << c.chosenFilter;
        EXPECT_EQ(dialog.chosenExtension, c.chosenAfter);
        EXPECT_EQ(dialog.kind, FileDialog::kindSave);
    }

    FileDialog plain;  // no filters: the name stays as typed
    os::dialog::setHeadlessAnswer({Outcome::confirmed, "/tmp/notes", -1, {}});
    ASSERT_TRUE(plain.run(FileDialog::kindSave));
    EXPECT_EQ(plain.resultPath.getFullPath(), "/tmp/notes");
    EXPECT_EQ(plain.resultPath.getFileType(), nullptr);
}

TEST_F(FileDialogTest, OpenedFilesGetTheirType)
{
    FileDialog dialog;
    os::dialog::setHeadlessAnswer({Outcome::confirmed, "/srv/cover.png", -1, {}});
    ASSERT_TRUE(dialog.run(FileDialog::kindOpen));
    EXPECT_EQ(dialog.resultPath.getFullPath(), "/srv/cover.png");
    EXPECT_EQ(dialog.resultPath.getFileType(), GP::getFileType(GP::fileTypeIndex::png));
}

TEST_F(FileDialogTest, InitialPathGivesFolderAndFile)
{
    struct Case {
        std::string initial;
        std::string folder;
        std::string file;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"/srv/takes/a.wav", "/srv/takes/", "/srv/takes/a.wav"},
        {"/srv/takes/", "/srv/takes/", ""},
        {"/srv/" + longName + ".wav", "/srv/", ""},  // too long to preselect
        {"/" + longName + "/a.wav", "", ""},         // too long for either
    };
    for (const Case& c : cases) {
        FileDialog dialog;
        dialog.setInitialPath(GP::Path(c.initial));
        dialog.run(FileDialog::kindSave);
        const FileChooserRequest r = lastRequest();
        EXPECT_EQ(r.initialFolder, c.folder) << c.initial;
        EXPECT_EQ(r.initialFile, c.file) << c.initial;
    }
}

TEST_F(FileDialogTest, FolderDialog)
{
    FileDialog dialog;
    dialog.setTitle("Where");
    dialog.allowNewFolder = false;
    dialog.groups = {group(GP::fileTypeGroupIndex::audio)};
    dialog.setInitialPath(GP::Path("/srv/music/"));
    os::dialog::setHeadlessAnswer({Outcome::confirmed, "/srv/music/live", -1, {}});
    ASSERT_TRUE(dialog.run(FileDialog::kindChooseFolder));
    const FileChooserRequest r = lastRequest();
    EXPECT_EQ(r.kind, ChooserKind::folder);
    EXPECT_EQ(r.initialFolder, "/srv/music");
    EXPECT_FALSE(r.allowNewFolder);
    EXPECT_EQ(r.title, "Where");
    EXPECT_TRUE(r.filters.empty());
    EXPECT_EQ(dialog.resultPath.getFullPath(), "/srv/music/live/");
    EXPECT_EQ(dialog.resultPath.getKind(), GP::Path::kindFolder);

    dialog.setInitialPath(GP::Path("/"));
    dialog.run(FileDialog::kindChooseFolder);
    EXPECT_EQ(lastRequest().initialFolder, "/");
}

TEST_F(FileDialogTest, NoChoiceLeavesAnEmptyResultAndLogsWhy)
{
    std::ostringstream log;
    GP::setLogStream(GP::logLevel, &log);
    struct Case {
        Outcome outcome;
        bool logged;
    };
    for (const Case c :
         {Case{Outcome::cancelled, false}, Case{Outcome::failed, true}, Case{Outcome::unavailable, true}}) {
        for (const FileDialog::Kind kind :
             {FileDialog::kindOpen, FileDialog::kindSave, FileDialog::kindChooseFolder}) {
            log.str("");
            FileDialog dialog;
            dialog.resultPath.setPath("/old/choice");
            os::dialog::setHeadlessAnswer({c.outcome, "/ignored", 0, "no file dialog: nothing answers"});
            EXPECT_FALSE(dialog.run(kind));
            EXPECT_TRUE(dialog.resultPath.isEmpty());
            EXPECT_EQ(log.str().find("no file dialog: nothing answers") != std::string::npos, c.logged)
                << log.str();
        }
    }
    GP::setLogStream(GP::logLevel, nullptr);
}

}  // namespace
}  // namespace VT::UIA
