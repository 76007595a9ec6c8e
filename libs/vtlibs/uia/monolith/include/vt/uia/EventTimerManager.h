#pragma once
// The process's event timers: one system timer ticking at the base period (40 ms) drives any number
// of timers with their own periods and priorities. The manager is owned by the application object;
// the latest one constructed is the process's (instance()). UI thread only.
#include <chrono>
#include <cstdint>
#include <memory>

namespace VT::UIA {

class EventTarget;

// One timer; its address is the handle its target receives in TimerEventData.
class EventTimer {
public:
    EventTimer* prev = nullptr;
    EventTimer* next = nullptr;
    std::int32_t period = 0;     // rounded, ms
    std::int32_t remaining = 0;  // ms until due
    std::int32_t priority = 0;
    EventTarget* target = nullptr;  // not owned
    std::int32_t busy = 0;          // deliveries in progress
    bool deleted = false;           // stopped while busy: removed once the delivery ends
};

// The system timer under the manager: start (idempotent while running) and stop.
class AbstractEventTimerManagerOsBridge {
public:
    virtual ~AbstractEventTimerManagerOsBridge() = default;
    virtual void start(std::int32_t periodMs) = 0;
    virtual void stop() = 0;
};

class EventTimerManager {
public:
    static constexpr std::int32_t defaultBasePeriod = 40;

    // Over the platform's system timer, or over `bridge` when one is given.
    explicit EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge = nullptr);
    ~EventTimerManager();
    EventTimerManager(const EventTimerManager&) = delete;
    EventTimerManager& operator=(const EventTimerManager&) = delete;

    // The process's manager, or null.
    static EventTimerManager* instance();

    EventTimer* startTimer(EventTarget& target, std::int32_t periodMs, std::int32_t priority);
    // Unlinks and frees the timer, or marks it while it is being delivered; the system timer stops
    // with the last timer. A handle that is not listed is ignored.
    void removeTimer(EventTimer* timer);
    bool isListed(const EventTimer* timer) const;
    bool hasTimers() const { return head_ != nullptr; }

    // One tick for every timer, highest priority first; called by the system timer.
    void tick();
    // A tick now when none ran for more than two base periods (on os::Clock); called by the message
    // loop while private messages keep the system timer's messages from arriving.
    void catchUp();

    // Only while no timer exists, and only to a positive period; answers whether it changed.
    bool setBasePeriod(std::int32_t periodMs);
    std::int32_t basePeriod() const { return basePeriod_; }

    // The period a timer started with `periodMs` gets.
    std::int32_t roundPeriod(std::int32_t periodMs) const;

private:
    void tickTimer(EventTimer& timer);

    std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge_;
    std::int32_t basePeriod_ = defaultBasePeriod;
    // On the process clock (os::Clock), whose time points these are.
    std::chrono::time_point<std::chrono::steady_clock, std::chrono::nanoseconds> lastTick_{};
    EventTimer* head_ = nullptr;
    EventTimer* tail_ = nullptr;
};

}  // namespace VT::UIA
