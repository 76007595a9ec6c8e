#pragma once
// Questions asked of the file system by path (links followed), and the program's own place in it.
#include <cstdint>
#include <optional>
#include <string>

namespace os {

// Whether anything is there; false for the empty path.
bool pathExists(const std::string& path);
bool folderExists(const std::string& path);
// The size of a regular file; nothing for anything else or on failure.
std::optional<std::int64_t> regularFileSize(const std::string& path);
// Nothing when the current folder cannot be read (it was removed, or its path is too long).
std::optional<std::string> currentFolder();
// The running program's file; empty when it cannot be read.
std::string programFile();

}  // namespace os
