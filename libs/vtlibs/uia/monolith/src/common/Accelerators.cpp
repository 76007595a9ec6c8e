#include "vt/uia/Accelerators.h"

namespace VT::UIA {

std::int32_t AcceleratorManagerImplMap::lookup(std::int32_t key) const
{
    if (auto it = table_.find(key); it != table_.end()) {
        return it->second;
    }
    constexpr auto kKeep = static_cast<std::int32_t>(0xFF01FFFFu);
    if (auto it = table_.find(key & kKeep); it != table_.end()) {
        return it->second;
    }
    return 0;
}

}  // namespace VT::UIA
