#include "support/Targets.h"

#include <algorithm>

namespace VT::UIA::test {

bool RecordingTarget::handleEvent(std::int32_t code, void* data)
{
    ReceivedEvent e{code};
    if (code == EventCode::Timer) {
        const auto* t = static_cast<const TimerEventData*>(data);
        e.timer = t->timer;
        e.period = t->period;
    }
    received.push_back(e);
    return onEvent ? onEvent(*this, code, data) : true;
}

int RecordingTarget::timerEvents() const
{
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [](const ReceivedEvent& e) { return e.code == EventCode::Timer; }));
}

void CountingBridge::start(std::int32_t periodMs)
{
    if (!counts_.running) {
        ++counts_.starts;
        counts_.running = true;
        counts_.period = periodMs;
    }
}

void CountingBridge::stop()
{
    if (counts_.running) {
        ++counts_.stops;
        counts_.running = false;
    }
}

}  // namespace VT::UIA::test
