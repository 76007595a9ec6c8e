#pragma once
// Files as the runtime's buffered streams (std::FILE), with what the C library leaves to the system:
// opening without handing the file to child processes, creating a file only where none is, whole-file
// locks, truncation, 64-bit positions, and whether an open stream is a folder.
#include <cstdint>
#include <cstdio>
#include <string>

namespace os {

// std::fopen with its modes ("rb", "wb", "r+b"); the file is never inherited by a child process.
std::FILE* openFile(const std::string& path, const char* mode);
// For writing, the file created when missing and its content kept, to be emptied by truncateFile
// once a lock is held.
std::FILE* openFileForWritingUncut(const std::string& path);
// An empty file where nothing is; false when something is there or the file cannot be made.
bool createNewFile(const std::string& path);

// An exclusive lock on the whole file, advisory between processes and between streams (each open is
// its own holder). With `wait` the call waits for a holder to let go; without, it fails at once.
bool lockFile(std::FILE* file, bool wait);
void unlockFile(std::FILE* file);
// Cuts the file to 0 bytes.
bool truncateFile(std::FILE* file);
bool isFolder(std::FILE* file);

// The stream's position, -1 on failure.
std::int64_t filePosition(std::FILE* file);
// `origin` is SEEK_SET, SEEK_CUR or SEEK_END; false on failure.
bool seekFile(std::FILE* file, std::int64_t offset, int origin);

}  // namespace os
