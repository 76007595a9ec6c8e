#include "PathContainer.h"

// Container files cannot be opened yet, so no item inside one can be shown to exist: a path that
// names one is reported missing, with size 0, rather than taking the container file's answer.
namespace VT::GP::pathcontainer {
bool itemExists(const Path&) { return false; }

std::int64_t itemSize(const Path&) { return 0; }
}  // namespace VT::GP::pathcontainer
