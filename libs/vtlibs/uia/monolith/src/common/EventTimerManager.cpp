#include "vt/uia/EventTimerManager.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "common/Guarded.h"
#include "common/PlatformParts.h"
#include "os/core/Clock.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/EventTarget.h"

namespace VT::UIA {
namespace {
EventTimerManager* gInstance = nullptr;

// Keeps a timer's busy count right however its delivery ends.
struct BusyScope {
    explicit BusyScope(EventTimer& t) : timer(t) { ++timer.busy; }
    ~BusyScope() { --timer.busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    EventTimer& timer;
};
}  // namespace

EventTimerManager::EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge)
    : bridge_(bridge ? std::move(bridge) : DETAIL::makeSystemTimerBridge(*this))
{
    gInstance = this;
}

EventTimerManager::~EventTimerManager()
{
    if (head_) {
        bridge_->stop();
    }
    if (gInstance == this) {
        gInstance = nullptr;
    }
    for (EventTimer* t = head_; t;) {
        EventTimer* next = t->next;
        delete t;
        t = next;
    }
    head_ = tail_ = nullptr;
}

EventTimerManager* EventTimerManager::instance() { return gInstance; }

std::int32_t EventTimerManager::roundPeriod(std::int32_t periodMs) const
{
    const std::int64_t base = basePeriod_;
    if (periodMs <= base) {
        return basePeriod_;
    }
    const std::int64_t whole = (periodMs / base) * base;
    const std::int64_t rounded = whole + base / 2 < periodMs ? whole + base : whole;
    // Near the top of the range the next multiple would not fit: the largest one that does.
    const std::int64_t largest = (std::numeric_limits<std::int32_t>::max() / base) * base;
    return static_cast<std::int32_t>(std::min(rounded, largest));
}

EventTimer* EventTimerManager::startTimer(EventTarget& target, std::int32_t periodMs, std::int32_t priority)
{
    auto* timer = new EventTimer;
    timer->period = timer->remaining = roundPeriod(periodMs);
    timer->priority = priority;
    timer->target = &target;

    const bool wasEmpty = head_ == nullptr;
    EventTimer* at = head_;
    while (at && at->priority >= priority) {
        at = at->next;
    }
    if (at) {
        timer->next = at;
        timer->prev = at->prev;
        (at->prev ? at->prev->next : head_) = timer;
        at->prev = timer;
    } else {
        timer->prev = tail_;
        (tail_ ? tail_->next : head_) = timer;
        tail_ = timer;
    }
    if (wasEmpty) {
        // Starvation counts from the start of ticking, not from a tick long before it.
        lastTick_ = os::Clock::current().now();
        bridge_->start(basePeriod_);
    }
    return timer;
}

bool EventTimerManager::isListed(const EventTimer* timer) const
{
    for (const EventTimer* t = head_; t; t = t->next) {
        if (t == timer) {
            return true;
        }
    }
    return false;
}

void EventTimerManager::removeTimer(EventTimer* timer)
{
    if (!timer || !isListed(timer)) {
        return;
    }
    if (timer->busy <= 0) {
        (timer->prev ? timer->prev->next : head_) = timer->next;
        (timer->next ? timer->next->prev : tail_) = timer->prev;
        delete timer;
    } else {
        timer->deleted = true;
    }
    if (!head_) {
        bridge_->stop();
    }
}

void EventTimerManager::tickTimer(EventTimer& timer)
{
    BusyScope busy(timer);
    timer.remaining -= basePeriod_;
    if (timer.remaining > 0) {
        return;
    }
    const std::int32_t overshoot = -timer.remaining;
    if (2 * overshoot > basePeriod_) {
        timer.remaining = timer.period - overshoot;
        if (timer.remaining == 0) {
            timer.remaining = timer.period;
        }
        return;
    }
    timer.remaining = timer.period;
    // A timer stopped inside an outer delivery of itself (a nested loop) gets nothing more.
    if (!timer.deleted) {
        TimerEventData data{&timer, timer.period};
        timer.target->sendEvent(EventCode::Timer, &data);
    }
}

void EventTimerManager::tick()
{
    DETAIL::runGuarded([this] {
        lastTick_ = os::Clock::current().now();
        for (EventTimer* t = head_; t;) {
            try {
                tickTimer(*t);
            } catch (...) {
                if (t->deleted) {
                    removeTimer(t);
                }
                throw;
            }
            // Read only now: the delivery may have stopped the timers after this one.
            EventTimer* next = t->next;
            if (t->deleted) {
                removeTimer(t);
            }
            t = next;
        }
    });
}

void EventTimerManager::catchUp()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(os::Clock::current().now() - lastTick_).count();
    if (elapsed > 2 * static_cast<std::int64_t>(basePeriod_)) {
        tick();
    }
}

bool EventTimerManager::setBasePeriod(std::int32_t periodMs)
{
    if (head_ || periodMs <= 0) {
        return false;
    }
    basePeriod_ = periodMs;
    return true;
}

}  // namespace VT::UIA
