#pragma once
// The user's folders: the home folder, the desktop-style user folders of user-dirs.dirs and the
// per-user configuration and data folders.
#include <functional>
#include <optional>
#include <string>

namespace os::sys {

enum class UserFolder {
    home,
    desktop,
    documents,
    download,
    music,
    pictures,
    videos,
    templates,
    publicShare,
    config,
    data
};

// Reads one environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The folder's absolute path, without a trailing slash; nothing when the user has none (no home
// folder, or no entry for it in user-dirs.dirs; the desktop then defaults to ~/Desktop).
std::optional<std::string> userFolderPath(UserFolder folder);
// The same, with the variables (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME) read from `env`.
std::optional<std::string> userFolderPath(UserFolder folder, const Environment& env);

}  // namespace os::sys
