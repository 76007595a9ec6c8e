#pragma once
// The file-list block (DROPFILES): offset of the names (32-bit), drop point x and y, non-client
// flag, wide flag, then each name ending with a 0 unit and one more 0 unit after the last.
#include <cstdint>
#include <string>
#include <vector>

#include "os/msg/DataObject.h"

namespace os::msg {

inline constexpr std::uint32_t dropFilesHeaderSize = 20;

// A block of UTF-16 names for UTF-8 paths; the null block when it cannot be had.
GlobalBlock makeDropFiles(const std::vector<std::string>& utf8Paths);

// The names a block holds, as UTF-8 (8-bit names are taken byte for byte). Reading stops at the
// first empty name or at the end of the block; a header that does not fit gives none.
std::vector<std::string> dropFileNames(const GlobalBlock& block);

// How many names the block holds (what asking for the file at index 0xFFFFFFFF answers).
std::uint32_t dragQueryFileCount(const GlobalBlock& block);

}  // namespace os::msg
