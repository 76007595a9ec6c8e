#include "common/AsyncEventTargets.h"

namespace VT::UIA::DETAIL {

std::map<std::uint32_t, EventTarget*>& asyncTargetRegistry()
{
    static std::map<std::uint32_t, EventTarget*> registry;
    return registry;
}

std::recursive_mutex& asyncTargetRegistryLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void dispatchAsyncEvent(std::int32_t code, std::uint32_t key)
{
    std::lock_guard<std::recursive_mutex> g(asyncTargetRegistryLock());
    auto& registry = asyncTargetRegistry();
    const auto it = registry.find(key);
    if (it != registry.end()) {
        std::uint8_t scratch = 0;
        it->second->sendEvent(code, &scratch);
    }
}

}  // namespace VT::UIA::DETAIL
