#pragma once
// Questions about an item inside a container file, named by a path's container subpath.
#include <cstdint>

namespace VT::GP {
class Path;
namespace pathcontainer {
// The file part of a path: its full path without the subpath, with its file type. Asking about the
// file through it never opens the container again.
Path containerFile(const Path& path);
bool itemExists(const Path& path);
std::int64_t itemSize(const Path& path);
}  // namespace pathcontainer
}  // namespace VT::GP
