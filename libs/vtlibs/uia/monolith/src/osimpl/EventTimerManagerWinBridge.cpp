#include "osimpl/EventTimerManagerWinBridge.h"

#include <algorithm>

#include "common/PlatformParts.h"

namespace VT::UIA {

namespace DETAIL {

std::vector<std::pair<std::uintptr_t, EventTimerManagerWinBridge*>>& timerBridgeTable()
{
    static std::vector<std::pair<std::uintptr_t, EventTimerManagerWinBridge*>> table;
    return table;
}

void eventTimerProc(os::msg::WindowHandle, std::uint32_t, std::uintptr_t id, std::uint32_t)
{
    if (id == 0) {
        return;
    }
    auto& table = timerBridgeTable();
    const auto it = std::find_if(table.begin(), table.end(), [id](const auto& p) { return p.first == id; });
    // A late tick of a timer stopped meanwhile finds no entry.
    if (it != table.end()) {
        it->second->manager().tick();
    }
}

std::unique_ptr<AbstractEventTimerManagerOsBridge> makeSystemTimerBridge(EventTimerManager& manager)
{
    return std::make_unique<EventTimerManagerWinBridge>(manager);
}

}  // namespace DETAIL

void EventTimerManagerWinBridge::start(std::int32_t periodMs)
{
    if (timerId_ != 0) {
        return;
    }
    timerId_ =
        os::msg::setTimer({}, 1, static_cast<std::uint32_t>(std::max(periodMs, 1)), &DETAIL::eventTimerProc);
    if (timerId_ != 0) {
        DETAIL::timerBridgeTable().emplace_back(timerId_, this);
    }
}

void EventTimerManagerWinBridge::stop()
{
    if (timerId_ == 0) {
        return;
    }
    os::msg::killTimer({}, timerId_);
    std::erase_if(DETAIL::timerBridgeTable(), [this](const auto& p) { return p.second == this; });
    timerId_ = 0;
}

}  // namespace VT::UIA
