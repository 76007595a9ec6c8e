#pragma once
// Questions about an item inside a container file, named by a path's container subpath.
#include <cstdint>

namespace VT::GP {
class Path;
namespace pathcontainer {
bool itemExists(const Path& path);
std::int64_t itemSize(const Path& path);
}  // namespace pathcontainer
}  // namespace VT::GP
