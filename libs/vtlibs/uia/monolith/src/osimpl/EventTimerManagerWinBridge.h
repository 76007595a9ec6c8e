#pragma once
// The timer manager's system timer: one thread timer of the message core (no window), whose
// messages the message loop dispatches to eventTimerProc.
#include <cstdint>
#include <utility>
#include <vector>

#include "os/msg/Timer.h"
#include "vt/uia/EventTimerManager.h"

namespace VT::UIA {

class EventTimerManagerWinBridge final : public AbstractEventTimerManagerOsBridge {
public:
    explicit EventTimerManagerWinBridge(EventTimerManager& manager) : manager_(manager) {}
    ~EventTimerManagerWinBridge() override { stop(); }

    void start(std::int32_t periodMs) override;
    void stop() override;

    EventTimerManager& manager() const { return manager_; }
    std::uintptr_t timerId() const { return timerId_; }

private:
    EventTimerManager& manager_;
    std::uintptr_t timerId_ = 0;  // 0 while not running
};

namespace DETAIL {
// One entry per running system timer, so that the timer procedure finds its bridge. UI thread only.
std::vector<std::pair<std::uintptr_t, EventTimerManagerWinBridge*>>& timerBridgeTable();

void eventTimerProc(os::msg::WindowHandle window, std::uint32_t message, std::uintptr_t id,
                    std::uint32_t time);
}  // namespace DETAIL

}  // namespace VT::UIA
