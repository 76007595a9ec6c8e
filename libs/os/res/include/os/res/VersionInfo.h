#pragma once
// A program's version block: its VERSION resource, in the system's version-information layout (a
// tree of nodes, each a 16-bit length, value length and type, a zero-terminated UTF-16 key aligned
// to four bytes, its value and its children). Values are found by a sub-block path.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "os/res/Resource.h"

namespace os::res {

// The version block (VERSION resource 1) of `module` (null: the own module); empty when it has none.
std::optional<std::span<const std::uint8_t>> versionBlock(ModuleHandle module = nullptr);

// The text value at `path` ("\StringFileInfo\000004b0\FileVersion": keys compared without regard
// to ASCII case), as UTF-8, up to its terminating zero. Empty when the path names no node, the node
// holds no text value (its value length, which counts the terminating zero, is 0) or the block is
// malformed anywhere on the way; nothing is read outside `block`.
std::optional<std::string> queryVersionText(std::span<const std::uint8_t> block, std::string_view path);

}  // namespace os::res
