#include "vt/uia/EventTarget.h"

#include "vt/uia/EventTimerManager.h"

namespace VT::UIA {

bool EventTarget::handleEvent(std::int32_t, void*) { return false; }

void EventTarget::handleNotification(std::int32_t, void*) {}

EventTimer* EventTarget::startTimer(std::int32_t periodMs, std::int32_t priority)
{
    EventTimerManager* manager = EventTimerManager::instance();
    return manager ? manager->startTimer(*this, periodMs, priority) : nullptr;
}

void EventTarget::stopTimer(EventTimer* timer)
{
    EventTimerManager* manager = EventTimerManager::instance();
    // Checked against the list first: a handle stopped before is freed and must not be read.
    if (timer && manager && manager->isListed(timer) && timer->target == this) {
        manager->removeTimer(timer);
    }
}

}  // namespace VT::UIA
