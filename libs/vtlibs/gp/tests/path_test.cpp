#include "vt/gp/Path.h"

#include "vt/gp/FileType.h"
#include "vt/gp/VolumeInfo.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace VT::GP {
namespace {

namespace fs = boost::filesystem;

class Registered : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FileTypeRegistry::registerBuiltins(); }
    static void TearDownTestSuite() { FileTypeRegistry::clear(); }
};

// ---------------------------------------------------------------------------------------------
// Parsing

struct ParseCase {
    const char* input;
    const char* fullPath;
    const char* volume;
    const char* folder;
    const char* name;
    const char* extension;
    const char* subpath;
    Path::Kind kind;
    bool relative;
    int fileType;  // built-in index, or -1 for none
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class PathParse : public Registered, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(PathParse, SplitsTheTextIntoItsParts)
{
    const ParseCase& c = GetParam();
    Path p(std::string{c.input});
    EXPECT_EQ(p.getFullPath(), c.fullPath);
    EXPECT_EQ(p.getVolume(), c.volume);
    EXPECT_EQ(p.getFolder(), c.folder);
    EXPECT_EQ(p.getName(), c.name);
    EXPECT_EQ(p.getExtension(), c.extension);
    EXPECT_EQ(p.getContainerSubpath(), c.subpath);
    EXPECT_EQ(p.getKind(), c.kind);
    EXPECT_EQ(p.isRelative(), c.relative);
    EXPECT_EQ(p.getFileType(), c.fileType < 0 ? nullptr : getFileType(c.fileType));
    EXPECT_EQ(p.isEmpty(), c.kind == Path::kindNone);
}

constexpr auto F = Path::kindFile;
constexpr auto D = Path::kindFolder;
constexpr auto V = Path::kindVolume;
constexpr int dirType = fileTypeIndex::directory;
constexpr int volType = fileTypeIndex::volume;

// clang-format off
INSTANTIATE_TEST_SUITE_P(DriveAndNetworkShapes, PathParse, ::testing::Values(
    ParseCase{"", "", "", "", "", "", "", Path::kindNone, false, -1},
    ParseCase{"E:", "E:", "E:", "", "", "", "", V, false, volType},
    ParseCase{"e:", "e:", "e:", "", "", "", "", V, false, volType},
    ParseCase{"E:\\", "E:\\", "E:", "\\", "", "", "", D, false, dirType},
    ParseCase{"E:/Music/Loops/beat.wav", "E:\\Music\\Loops\\beat.wav", "E:", "\\Music\\Loops\\", "beat", ".wav", "", F, false, -1},
    ParseCase{"E:\\dir", "E:\\dir", "E:", "\\", "dir", "", "", F, false, -1},
    ParseCase{"E:\\dir\\", "E:\\dir\\", "E:", "\\dir\\", "", "", "", D, false, dirType},
    ParseCase{"E:file.txt", "E:file.txt", "E:", "", "file", ".txt", "", F, true, -1},
    ParseCase{"\\dir\\a.txt", "\\dir\\a.txt", "", "\\dir\\", "a", ".txt", "", F, true, -1},
    ParseCase{"D:\\packs\\drums.pack<kits<snare", "D:\\packs\\drums.pack", "D:", "\\packs\\", "drums", ".pack", "<kits<snare", F, false, -1},
    ParseCase{"D:\\a<b\\c.txt", "D:\\a<b\\c.txt", "D:", "\\a<b\\", "c", ".txt", "", F, false, -1},
    // A forward slash separates in a drive path, so a '<' before it is not in the last element.
    ParseCase{"D:/a<b/c.txt", "D:\\a<b\\c.txt", "D:", "\\a<b\\", "c", ".txt", "", F, false, -1},
    ParseCase{"D:\\x\\<sub", "D:\\x\\", "D:", "\\x\\", "", "", "", D, false, dirType},
    ParseCase{"\\\\nas\\media", "\\\\nas\\media", "\\\\nas\\media", "", "", "", "", V, false, volType},
    ParseCase{"\\\\nas", "\\\\nas", "\\\\nas", "", "", "", "", V, false, volType},
    ParseCase{"\\\\server\\share\\docs\\a.txt", "\\\\server\\share\\docs\\a.txt", "\\\\server\\share", "\\docs\\", "a", ".txt", "", F, false, -1},
    ParseCase{"E:\\home\\.profile", "E:\\home\\.profile", "E:", "\\home\\", ".profile", "", "", F, false, -1},
    ParseCase{"E:\\a.b\\c", "E:\\a.b\\c", "E:", "\\a.b\\", "c", "", "", F, false, -1},
    ParseCase{"file.txt", "file.txt", "", "", "file", ".txt", "", F, true, -1},
    ParseCase{"a.tar.gz", "a.tar.gz", "", "", "a.tar", ".gz", "", F, true, -1}));

INSTANTIATE_TEST_SUITE_P(LinuxShapes, PathParse, ::testing::Values(
    ParseCase{"/", "/", "", "/", "", "", "", D, false, dirType},
    ParseCase{"/home/user/pic.png", "/home/user/pic.png", "", "/home/user/", "pic", ".png", "", F, false, -1},
    ParseCase{"/home/user/", "/home/user/", "", "/home/user/", "", "", "", D, false, dirType},
    ParseCase{"docs/readme", "docs/readme", "", "docs/", "readme", "", "", F, true, -1},
    ParseCase{"/home/user/.bashrc", "/home/user/.bashrc", "", "/home/user/", ".bashrc", "", "", F, false, -1},
    // Every byte but '/' belongs to a name: backslashes, colons, invalid UTF-8.
    ParseCase{"/tmp/back\\slash.txt", "/tmp/back\\slash.txt", "", "/tmp/", "back\\slash", ".txt", "", F, false, -1},
    ParseCase{"/tmp/a\\b\\", "/tmp/a\\b\\", "", "/tmp/", "a\\b\\", "", "", F, false, -1},
    ParseCase{"/mnt/E:", "/mnt/E:", "", "/mnt/", "E:", "", "", F, false, -1},
    ParseCase{"/home/j\xC3\xB6rg/\xC3\x9Cn\xC3\xAF.tXt", "/home/j\xC3\xB6rg/\xC3\x9Cn\xC3\xAF.tXt", "", "/home/j\xC3\xB6rg/", "\xC3\x9Cn\xC3\xAF", ".tXt", "", F, false, -1},
    ParseCase{"/tmp/\xFF\xFE.b\x80n", "/tmp/\xFF\xFE.b\x80n", "", "/tmp/", "\xFF\xFE", ".b\x80n", "", F, false, -1},
    // A UTF-8 or Latin-1 letter followed by ':' is no drive.
    ParseCase{"\xC3\xA9:", "\xC3\xA9:", "", "", "\xC3\xA9:", "", "", F, true, -1},
    ParseCase{"\xE9:", "\xE9:", "", "", "\xE9:", "", "", F, true, -1},
    ParseCase{"\xE9:\\x", "\xE9:\\x", "", "", "\xE9:\\x", "", "", F, true, -1},
    ParseCase{"/srv/skin.pack<pictures<bg.png", "/srv/skin.pack", "", "/srv/", "skin", ".pack", "<pictures<bg.png", F, false, -1},
    ParseCase{"/srv/a<b/c.txt", "/srv/a<b/c.txt", "", "/srv/a<b/", "c", ".txt", "", F, false, -1},
    ParseCase{"//host/share", "//host/share", "", "//host/", "share", "", "", F, false, -1}));
// clang-format on

TEST_F(Registered, Utf16TextIsConvertedBeforeParsing)
{
    Path p(std::u16string(u"E:\\M\u00FCsik\\\U0001F3B5.wav"));
    EXPECT_EQ(p.getFolder(), "\\M\xC3\xBCsik\\");
    EXPECT_EQ(p.getName(), "\xF0\x9F\x8E\xB5");
    EXPECT_EQ(p.getExtension(), ".wav");
}

TEST_F(Registered, SeparatorFollowsTheShape)
{
    EXPECT_EQ(Path("/a/b").getSeparator(), '/');
    EXPECT_EQ(Path("a\\b").getSeparator(), '/');
    EXPECT_EQ(Path("E:\\a").getSeparator(), '\\');
    EXPECT_EQ(Path("\\\\nas\\m").getSeparator(), '\\');
}

TEST_F(Registered, CopiesAreIndependentValues)
{
    Path a("D:\\p\\d.pack<k");
    Path b = a;
    a.setPath("/x/y.txt");
    EXPECT_EQ(b.getFullPath(), "D:\\p\\d.pack");
    EXPECT_EQ(b.getContainerSubpath(), "<k");
    b.clear();
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.getFileType(), nullptr);
    EXPECT_EQ(a.getName(), "y");
}

// ---------------------------------------------------------------------------------------------
// Setters

struct Edit {
    const char* start;
    std::function<void(Path&)> apply;
    const char* fullPath;
    Path::Kind kind;
    const char* subpath;
};

TEST_F(Registered, SettersRebuildAndReparse)
{
    const Edit edits[] = {
        {"", [](Path& p) { p.setFolder("\\x", true); }, "\\x\\", D, ""},
        {"", [](Path& p) { p.setFolder("/opt/app", true); }, "/opt/app/", D, ""},
        {"", [](Path& p) { p.setFolder("", true); }, "/", D, ""},
        {"E:\\a\\b.png", [](Path& p) { p.setExtension("txt"); }, "E:\\a\\b.txt", F, ""},
        {"E:\\a\\b.png", [](Path& p) { p.setExtension(".txt", true); }, "E:\\a\\b.txt", F, ""},
        {"/srv/b.png", [](Path& p) { p.setExtension("jpg"); }, "/srv/b.jpg", F, ""},
        {"E:\\a\\b.png", [](Path& p) { p.setFolder("x/y", false); }, "E:x\\y\\b.png", F, ""},
        {"E:\\a\\b.png", [](Path& p) { p.setFolder("F:\\z", true); }, "F:\\z\\b.png", F, ""},
        {"/home/u/a.txt", [](Path& p) { p.setFolder("/var/lib", false); }, "/var/lib/a.txt", F, ""},
        {"E:", [](Path& p) { p.setFolder("\\docs", false); }, "E:\\docs\\", D, ""},
        {"", [](Path& p) { p.setVolume("E:\\"); }, "E:\\", V, ""},
        {"\\dir\\a.txt", [](Path& p) { p.setVolume("C:"); }, "C:\\dir\\a.txt", F, ""},
        // The subpath is not part of a rebuilt text, and the file path still names its item.
        {"D:\\p\\d.pack<k", [](Path& p) { p.setExtension("bin"); }, "D:\\p\\d.bin", F, "<k"},
        {"D:\\p\\d.pack<k", [](Path& p) { p.setFolder("\\q", false); }, "D:\\q\\d.pack", F, "<k"},
        {"D:\\p\\d.pack<k", [](Path& p) { p.setVolume("E:"); }, "E:\\p\\d.pack", F, "<k"},
        {"D:\\p\\d.pack<k", [](Path& p) { p.setExtension(".pack<j", true); }, "D:\\p\\d.pack", F, "<j"},
        {"/srv/d.pack<k", [](Path& p) { p.setExtension("zip"); }, "/srv/d.zip", F, "<k"},
        // A new text without a subpath has none, even when the old one had.
        {"a.pack<k", [](Path& p) { p.setPath("b.txt"); }, "b.txt", F, ""},
        {"a.txt", [](Path& p) { p.setPath("c.pack<i"); }, "c.pack", F, "<i"},
        {"a.txt", [](Path& p) { p.setPath(""); }, "", Path::kindNone, ""},
    };
    for (const Edit& e : edits) {
        Path p{std::string(e.start)};
        e.apply(p);
        SCOPED_TRACE(std::string("from \"") + e.start + "\"");
        EXPECT_EQ(p.getFullPath(), e.fullPath);
        EXPECT_EQ(p.getKind(), e.kind);
        EXPECT_EQ(p.getContainerSubpath(), e.subpath);
    }
}

TEST_F(Registered, AFolderPresetStaysAFolderWhenANameFollows)
{
    Path p;
    p.setFolder("/srv/", true);
    p.setExtension("d", true);  // "/srv/" + "d" is parsed with the folder kind kept
    EXPECT_EQ(p.getKind(), Path::kindFolder);
    EXPECT_EQ(p.getFullPath(), "/srv/d/");
    EXPECT_EQ(p.getFolder(), "/srv/d/");
}

TEST_F(Registered, QueriesOnTheParts)
{
    Path p("\\\\srv\\share\\in\\x.tar.gz");
    EXPECT_EQ(p.getFolderPath(true), "\\\\srv\\share\\in\\");
    EXPECT_EQ(p.getFolderPath(false), "\\in\\");
    EXPECT_EQ(p.getExtensionWithoutDot(), "gz");
    EXPECT_EQ(Path("/a/noext").getExtensionWithoutDot(), "");
    EXPECT_EQ(Path("/a/dot.").getExtensionWithoutDot(), "");
}

// ---------------------------------------------------------------------------------------------
// File types

TEST_F(Registered, FileTypesOfFoldersVolumesAndFiles)
{
    struct Case {
        const char* text;
        int expected;  // -1: none stored, resolve answers false
    };
    const Case cases[] = {
        {"/img/a.JPG", fileTypeIndex::jpeg},
        {"/snd/loop.aiff", fileTypeIndex::aiff},
        {"E:\\x.AIF", fileTypeIndex::aiff},
        {"song.wav", fileTypeIndex::wav},
        {"/f/font.TtF", fileTypeIndex::trueTypeFont},
        {"/doc/read.txt", -1},
        {"/doc/noext", -1},
        {"/doc/", -1},
        {"/x/any.*", -1},  // "*" is listed by three types: ambiguous
        {"/x/bad.\xFF", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Path p{std::string(c.text)};
        const FileType* before = p.getFileType();
        const bool changed = p.resolveFileType();
        EXPECT_EQ(changed, c.expected >= 0);
        EXPECT_EQ(p.getFileType(), c.expected >= 0 ? getFileType(c.expected) : before);
    }
}

TEST_F(Registered, ResolvingAgainReportsNoChange)
{
    Path p("/img/a.png");
    EXPECT_TRUE(p.resolveFileType());
    EXPECT_FALSE(p.resolveFileType());
    EXPECT_EQ(p.getFileType(), getFileType(fileTypeIndex::png));
    EXPECT_FALSE(p.setFileType(getFileType(fileTypeIndex::png)));
    EXPECT_TRUE(p.setFileType(nullptr));
}

TEST_F(Registered, AFilePathKeepsTheTypeItHad)
{
    Path p("/srv/");
    ASSERT_EQ(p.getFileType(), getFileType(fileTypeIndex::directory));
    p.setPath("/srv/a.jpg");
    EXPECT_EQ(p.getKind(), Path::kindFile);
    EXPECT_EQ(p.getFileType(), getFileType(fileTypeIndex::directory));
    EXPECT_TRUE(p.resolveFileType());
    EXPECT_EQ(p.getFileType(), getFileType(fileTypeIndex::jpeg));
}

TEST(PathFileTypes, AnExtensionListedByTwoTypesStoresNothing)
{
    FileTypeRegistry::registerBuiltins();
    FileTypeRegistry::addExtension("jpg", getFileType(fileTypeIndex::png));
    Path p("/img/a.jpg");
    EXPECT_FALSE(p.resolveFileType());
    EXPECT_EQ(p.getFileType(), nullptr);
    FileTypeRegistry::clear();
}

// ---------------------------------------------------------------------------------------------
// File-system queries

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "vt-path-XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(dir_); }
    const std::string& str() const { return dir_; }
    std::string file(const std::string& name, const std::string& content = "") const
    {
        std::string p = dir_ + "/" + name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    std::string dir_;
};

class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~WorkingDirectory() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Drives listed by the test, each fixed and ready.
class FixedDrives final : public DriveSource {
public:
    std::vector<std::string> roots;
    std::vector<std::string> rootStrings() override { return roots; }
    std::uint32_t driveType(const std::string&) override { return typeFixed; }
    Medium checkMedium(char) override { return Medium::present; }
};

TEST_F(Registered, ExistsAndSizeOfLinuxPaths)
{
    TempDir tmp;
    const std::string file = tmp.file("data.bin", std::string(1234, 'x'));
    fs::create_directory(tmp.str() + "/sub");

    EXPECT_TRUE(Path(file).exists());
    EXPECT_EQ(getFileSize(Path(file)), 1234);
    EXPECT_FALSE(Path(tmp.str() + "/missing").exists());
    EXPECT_EQ(getFileSize(Path(tmp.str() + "/missing")), 0);
    EXPECT_TRUE(Path(tmp.str() + "/sub/").exists());
    EXPECT_EQ(getFileSize(Path(tmp.str() + "/sub")), 0);  // a folder has no file size
    EXPECT_EQ(getFileSize(Path(tmp.file("empty"))), 0);
    EXPECT_FALSE(Path().exists());

    EXPECT_TRUE(Path(tmp.str() + "/sub/none.txt").folderExists());
    EXPECT_TRUE(Path(tmp.str() + "/sub").folderExists());  // the folder of a file named sub
    EXPECT_FALSE(Path(tmp.str() + "/nosub/none.txt").folderExists());
    EXPECT_FALSE(Path(file + "/x").folderExists());  // a file is no folder
    EXPECT_TRUE(Path("/etc.conf").folderExists());   // the root folder
    EXPECT_FALSE(Path("relative.txt").folderExists());
    EXPECT_FALSE(Path().folderExists());

    // The system would read a name only up to a NUL, and so find another entry.
    const Path withNul(file + std::string("\0.txt", 5));
    EXPECT_FALSE(withNul.isFileSystemPath());
    EXPECT_FALSE(withNul.exists());
    EXPECT_EQ(getFileSize(withNul), 0);
    EXPECT_FALSE(Path(tmp.str() + std::string("/sub\0/none.txt", 14)).folderExists());
}

TEST_F(Registered, DriveAndNetworkPathsAreNeverPresent)
{
    // Each text is also a plain name for Linux, and the current folder holds it under that name;
    // a drive path is still missing, even when the volume table lists its volume.
    TempDir tmp;
    WorkingDirectory cwd(tmp.str());
    FixedDrives drives;
    drives.roots = {"Q:\\"};
    VolumeInfo::setDriveSource(&drives);
    VolumeInfo::init();
    ASSERT_EQ(VolumeInfo::entries().size(), 1u);

    for (const char* text : {"Q:\\x.bin", "Q:x.bin", "\\x.bin", "\\\\nas\\share\\x.bin"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Path(tmp.file(text, "content")).exists());  // under its Linux name
        const Path p(text);
        ASSERT_EQ(p.getKind(), Path::kindFile);
        EXPECT_FALSE(p.isFileSystemPath());
        EXPECT_FALSE(p.exists());
        EXPECT_EQ(getFileSize(p), 0);
    }
    fs::create_directory(tmp.str() + "/Q:");
    fs::create_directory(tmp.str() + "/\\d");
    EXPECT_FALSE(Path("Q:\\a.txt").folderExists());
    EXPECT_FALSE(Path("\\d\\a.txt").folderExists());
    EXPECT_TRUE(Path("/srv/a.txt").isFileSystemPath());
    EXPECT_TRUE(Path("a.txt").isFileSystemPath());

    VolumeInfo::setDriveSource(nullptr);
    VolumeInfo::shutdown();
}

TEST_F(Registered, CurrentDirectoryBecomesAFolder)
{
    TempDir tmp;
    WorkingDirectory cwd(tmp.str());
    Path p("/old/file.txt");
    ASSERT_TRUE(p.setToCurrentDirectory());
    EXPECT_EQ(p.getKind(), Path::kindFolder);
    EXPECT_EQ(p.getFullPath(), fs::canonical(tmp.str()).string() + "/");
    EXPECT_TRUE(p.folderExists());
}

TEST_F(Registered, ACurrentDirectoryOf1024UnitsOrMoreIsRefused)
{
    TempDir tmp;
    // Start from the canonical name so the lengths below are the ones getcwd reports.
    const std::string base = fs::canonical(tmp.str()).string();
    const std::string component(100, 'd');
    std::string dir = base;
    while (dir.size() + 1 + component.size() < 1000) {
        dir += "/" + component;
        fs::create_directory(dir);
    }
    const std::size_t fill = 1023 - dir.size() - 1;  // "/" + fill bytes makes 1023
    const std::string longest = dir + "/" + std::string(fill, 'e');
    const std::string tooLong = dir + "/" + std::string(fill + 1, 'e');
    fs::create_directory(longest);
    fs::create_directory(tooLong);
    ASSERT_EQ(longest.size(), 1023u);

    {
        WorkingDirectory cwd(longest);
        Path p;
        EXPECT_TRUE(p.setToCurrentDirectory());
        EXPECT_EQ(p.getFullPath(), longest + "/");
    }
    {
        WorkingDirectory cwd(tooLong);
        Path p("/old/file.txt");
        EXPECT_FALSE(p.setToCurrentDirectory());
        EXPECT_TRUE(p.isEmpty());
        EXPECT_EQ(p.getFullPath(), "");
    }
}

// ---------------------------------------------------------------------------------------------
// Special folders and the program file

class EnvVar {
public:
    EnvVar(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST_F(Registered, SpecialFoldersAreTheUsersFolders)
{
    TempDir tmp;
    fs::create_directory(tmp.str() + "/cfg");
    std::ofstream(tmp.str() + "/cfg/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n";
    EnvVar home("HOME", tmp.str());
    EnvVar config("XDG_CONFIG_HOME", tmp.str() + "/cfg");

    Path p;
    ASSERT_TRUE(getSpecialFolderPath(specialFolder::profile, p));
    EXPECT_EQ(p.getFullPath(), tmp.str() + "/");
    EXPECT_EQ(p.getKind(), Path::kindFolder);
    ASSERT_TRUE(getSpecialFolderPath(specialFolder::music, p));
    EXPECT_EQ(p.getFullPath(), tmp.str() + "/Tunes/");
    ASSERT_TRUE(getSpecialFolderPath(specialFolder::appData, p));
    EXPECT_EQ(p.getFullPath(), tmp.str() + "/cfg/");

    // No entry, or no counterpart at all: not present, and the path is left as it was.
    Path kept("/kept/a.txt");
    for (int folder :
         {specialFolder::pictures, specialFolder::programFiles, specialFolder::programFilesCommon, 9999}) {
        EXPECT_FALSE(getSpecialFolderPath(folder, kept)) << folder;
        EXPECT_EQ(kept.getFullPath(), "/kept/a.txt");
    }
}

TEST(ModulePath, IsThisProgramsFile)
{
    const fs::path& module = getModulePath();
    EXPECT_TRUE(module.is_absolute());
    EXPECT_TRUE(fs::equivalent(module, "/proc/self/exe"));
    EXPECT_EQ(&module, &getModulePath());
}

}  // namespace
}  // namespace VT::GP
