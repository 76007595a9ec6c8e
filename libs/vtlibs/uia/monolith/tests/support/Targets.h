#pragma once
// Event targets and a system timer that record what reaches them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vt/uia/EventCode.h"
#include "vt/uia/EventTarget.h"
#include "vt/uia/EventTimerManager.h"

namespace VT::UIA::test {

struct ReceivedEvent {
    std::int32_t code = 0;
    EventTimer* timer = nullptr;  // for timer events
    std::int32_t period = 0;      // for timer events
};

// Records every event; `onEvent` (when set) runs after recording and gives the answer.
class RecordingTarget : public EventTarget {
public:
    explicit RecordingTarget(std::string name = {}) : name(std::move(name)) {}

    bool handleEvent(std::int32_t code, void* data) override;
    int timerEvents() const;

    std::string name;
    std::vector<ReceivedEvent> received;
    std::function<bool(RecordingTarget&, std::int32_t, void*)> onEvent;
};

// A system timer that only counts its starts and stops; the test ticks the manager itself.
class CountingBridge final : public AbstractEventTimerManagerOsBridge {
public:
    struct Counts {
        int starts = 0;
        int stops = 0;
        bool running = false;
        std::int32_t period = 0;
    };
    explicit CountingBridge(Counts& counts) : counts_(counts) {}
    void start(std::int32_t periodMs) override;
    void stop() override;

private:
    Counts& counts_;
};

}  // namespace VT::UIA::test
