#include "os/sys/UserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace os::sys {
namespace {

namespace fs = std::filesystem;

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vt-folders-XXXXXX").string();
        home = ::mkdtemp(tmpl.data());
        vars["HOME"] = home;
    }
    void TearDown() override { fs::remove_all(home); }

    void userDirs(const std::string& content, const std::string& configDir = "")
    {
        const fs::path dir = configDir.empty() ? fs::path(home) / ".config" : fs::path(configDir);
        fs::create_directories(dir);
        std::ofstream(dir / "user-dirs.dirs") << content;
    }
    std::optional<std::string> folder(UserFolder f)
    {
        return userFolderPath(f, [this](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    }

    std::string home;
    std::map<std::string, std::string> vars;
};

TEST_F(UserFolders, EntriesOfUserDirs)
{
    userDirs("# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             "  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\"\n"
             "XDG_MUSIC_DIR=\"/srv/music/\"\n"
             "XDG_PICTURES_DIR=\"$HOME\"\n"
             "XDG_VIDEOS_DIR=relative/path\n"
             "XDG_TEMPLATES_DIR=\"$HOMEX/t\"\n"
             "XDG_PUBLICSHARE_DIR=\"unterminated\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/First\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/Second\"\n"
             "XDG_MUSIC_DIRX=\"/wrong\"\n");
    struct Case {
        UserFolder folder;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {UserFolder::home, home},
        {UserFolder::desktop, home + "/Schreibtisch"},
        {UserFolder::documents, home + "/My \"Docs\""},
        {UserFolder::music, std::string("/srv/music")},
        {UserFolder::pictures, home},
        {UserFolder::videos, std::nullopt},
        {UserFolder::templates, std::nullopt},
        {UserFolder::publicShare, std::nullopt},
        {UserFolder::download, home + "/Second"},  // the last entry wins
        {UserFolder::config, home + "/.config"},
        {UserFolder::data, home + "/.local/share"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder(c.folder), c.expected) << static_cast<int>(c.folder);
}

TEST_F(UserFolders, WithoutAFileOnlyTheDesktopHasADefault)
{
    EXPECT_EQ(folder(UserFolder::desktop), home + "/Desktop");
    EXPECT_EQ(folder(UserFolder::music), std::nullopt);
    EXPECT_EQ(folder(UserFolder::home), home);
}

TEST_F(UserFolders, ConfigAndDataHomesFromTheEnvironment)
{
    const std::string config = home + "/cfg";
    userDirs("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n", config);
    userDirs("XDG_MUSIC_DIR=\"$HOME/Ignored\"\n");
    vars["XDG_CONFIG_HOME"] = config + "/";
    vars["XDG_DATA_HOME"] = "/var/data";
    EXPECT_EQ(folder(UserFolder::music), home + "/Tunes");
    EXPECT_EQ(folder(UserFolder::config), config);
    EXPECT_EQ(folder(UserFolder::data), std::string("/var/data"));

    // Relative values are not folders; the defaults stand.
    vars["XDG_CONFIG_HOME"] = "cfg";
    vars["XDG_DATA_HOME"] = "data";
    EXPECT_EQ(folder(UserFolder::music), home + "/Ignored");
    EXPECT_EQ(folder(UserFolder::config), home + "/.config");
    EXPECT_EQ(folder(UserFolder::data), home + "/.local/share");
}

TEST_F(UserFolders, NoHomeNoFolders)
{
    for (const char* value : {"", "relative/home"}) {
        vars["HOME"] = value;
        for (UserFolder f : {UserFolder::home, UserFolder::desktop, UserFolder::config})
            EXPECT_EQ(folder(f), std::nullopt) << '"' << value << '"';
    }
    vars.erase("HOME");
    EXPECT_EQ(folder(UserFolder::home), std::nullopt);
}

TEST(UserFoldersOfThisProcess, HomeFromTheEnvironment)
{
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        GTEST_SKIP() << "HOME is not an absolute folder here";
    std::string expected = home;
    while (expected.size() > 1 && expected.back() == '/')
        expected.pop_back();
    EXPECT_EQ(userFolderPath(UserFolder::home), expected);
}

}  // namespace
}  // namespace os::sys
