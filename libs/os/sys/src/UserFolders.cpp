#include "os/sys/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace os::sys {
namespace {

std::optional<std::string> absolute(std::optional<std::string> value)
{
    if (!value || value->empty() || value->front() != '/')
        return std::nullopt;
    while (value->size() > 1 && value->back() == '/')
        value->pop_back();
    return value;
}

const char* userDirsKey(UserFolder folder)
{
    switch (folder) {
    case UserFolder::desktop:
        return "XDG_DESKTOP_DIR";
    case UserFolder::documents:
        return "XDG_DOCUMENTS_DIR";
    case UserFolder::download:
        return "XDG_DOWNLOAD_DIR";
    case UserFolder::music:
        return "XDG_MUSIC_DIR";
    case UserFolder::pictures:
        return "XDG_PICTURES_DIR";
    case UserFolder::videos:
        return "XDG_VIDEOS_DIR";
    case UserFolder::templates:
        return "XDG_TEMPLATES_DIR";
    case UserFolder::publicShare:
        return "XDG_PUBLICSHARE_DIR";
    default:
        return nullptr;
    }
}

// One entry of user-dirs.dirs: KEY="$HOME/rest" or KEY="/absolute", shell-quoted with backslash
// escapes. Anything else is not an entry.
std::optional<std::string> userDirsValue(const std::string& line, const std::string& key,
                                         const std::string& home)
{
    std::size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line.compare(p, key.size(), key) != 0)
        return std::nullopt;
    p = line.find_first_not_of(" \t", p + key.size());
    if (p == std::string::npos || line[p] != '=')
        return std::nullopt;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line[p] != '"')
        return std::nullopt;
    ++p;

    std::string value;
    if (line.compare(p, 5, "$HOME") == 0 &&
        (p + 5 == line.size() || line[p + 5] == '/' || line[p + 5] == '"')) {
        value = home;
        p += 5;
    } else if (p >= line.size() || line[p] != '/') {
        return std::nullopt;
    }
    for (; p < line.size() && line[p] != '"'; ++p) {
        if (line[p] == '\\' && p + 1 < line.size())
            ++p;
        value += line[p];
    }
    if (p >= line.size())
        return std::nullopt;  // unterminated quote
    return absolute(value);
}

std::optional<std::string> fromUserDirs(UserFolder folder, const Environment& env, const std::string& home)
{
    std::optional<std::string> config = absolute(env("XDG_CONFIG_HOME"));
    std::string file = (config ? *config : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(file);
    std::optional<std::string> found;
    const std::string key = userDirsKey(folder);
    for (std::string line; std::getline(in, line);)
        if (auto v = userDirsValue(line, key, home))
            found = v;  // a later entry wins, as when the file is sourced by a shell
    if (!found && folder == UserFolder::desktop)
        found = home + "/Desktop";
    return found;
}

}  // namespace

std::optional<std::string> userFolderPath(UserFolder folder, const Environment& env)
{
    std::optional<std::string> home = absolute(env("HOME"));
    if (!home)
        return std::nullopt;
    switch (folder) {
    case UserFolder::home:
        return home;
    case UserFolder::config: {
        auto v = absolute(env("XDG_CONFIG_HOME"));
        return v ? v : std::optional<std::string>(*home + "/.config");
    }
    case UserFolder::data: {
        auto v = absolute(env("XDG_DATA_HOME"));
        return v ? v : std::optional<std::string>(*home + "/.local/share");
    }
    default:
        return fromUserDirs(folder, env, *home);
    }
}

std::optional<std::string> userFolderPath(UserFolder folder)
{
    Environment env = [](const std::string& name) -> std::optional<std::string> {
        if (const char* v = std::getenv(name.c_str()); v && *v)
            return std::string(v);
        if (name == "HOME") {
            // A process started without HOME still has a home folder in the user database.
            std::vector<char> buffer(16384);
            passwd pw{};
            passwd* result = nullptr;
            if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result &&
                result->pw_dir)
                return std::string(result->pw_dir);
        }
        return std::nullopt;
    };
    return userFolderPath(folder, env);
}

}  // namespace os::sys
