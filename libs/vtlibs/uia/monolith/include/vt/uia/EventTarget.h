#pragma once
// The base of everything that receives framework events: the application object, windows and
// widgets. An event is a code (EventCode.h) with an untyped pointer to its payload; a handler
// answers whether it consumed the event, a notification has no answer. Targets also own periodic
// timers, delivered to them as EventCode::Timer by the process's timer manager.
#include <cstdint>

namespace VT::UIA {

class EventTimer;

class EventTarget {
public:
    EventTarget() = default;
    EventTarget(const EventTarget&) = default;
    EventTarget& operator=(const EventTarget&) = default;
    virtual ~EventTarget() = default;

    // Senders call these; they hand the event to the handlers below.
    virtual bool sendEvent(std::int32_t code, void* data) { return handleEvent(code, data); }
    virtual void sendNotification(std::int32_t code, void* data) { handleNotification(code, data); }

    // Classes override these: the default consumes nothing.
    virtual bool handleEvent(std::int32_t code, void* data);
    virtual void handleNotification(std::int32_t code, void* data);

    // Starts a periodic timer for this target: the period is rounded to a multiple of the timer
    // base period (0 means every tick); among timers due on one tick a higher priority comes first,
    // equal priorities in starting order. Null when no timer manager exists. Stop the timers before
    // the target is destroyed.
    EventTimer* startTimer(std::int32_t periodMs, std::int32_t priority);
    // Stops a timer of this target, also from inside its own delivery; a null handle, a timer of
    // another target or one already stopped is ignored.
    void stopTimer(EventTimer* timer);
};

}  // namespace VT::UIA
