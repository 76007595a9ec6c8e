#pragma once
// The file-system questions paths ask of the operating system.
#include <cstdint>
#include <optional>
#include <string>

namespace VT::GP::pathsystem {
bool entryExists(const std::string& path);
bool isDirectory(const std::string& path);
// The size of a regular file (links followed); nothing for anything else or on failure.
std::optional<std::int64_t> regularFileSize(const std::string& path);
std::optional<std::string> currentDirectory();
std::string programFile();
}  // namespace VT::GP::pathsystem
