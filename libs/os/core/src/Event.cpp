#include "os/core/Event.h"

#include "os/core/Clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace os {
namespace {
// One lock and one condition for all events: waits on several events stay simple and exact, and
// the number of events and waiters in this system is small.
std::mutex& eventMutex()
{
    static std::mutex m;
    return m;
}
std::condition_variable& eventCondition()
{
    static std::condition_variable cv;
    return cv;
}
}  // namespace

Event::Event(Reset reset, bool initiallySet) : manual_(reset == Reset::manual), signalled_(initiallySet) {}

Event::~Event() = default;

void Event::set()
{
    {
        std::lock_guard<std::mutex> g(eventMutex());
        signalled_ = true;
    }
    eventCondition().notify_all();
}

void Event::reset()
{
    std::lock_guard<std::mutex> g(eventMutex());
    signalled_ = false;
}

bool Event::isSet() const
{
    std::lock_guard<std::mutex> g(eventMutex());
    return signalled_;
}

std::uint32_t waitForEvents(std::span<Event* const> events, bool waitAll, std::uint32_t timeoutMs)
{
    if (events.empty()) {
        return waitFailed;
    }
    for (Event* e : events) {
        if (e == nullptr) {
            return waitFailed;
        }
    }
    Clock& clock = Clock::current();
    const Clock::TimePoint deadline = timeoutMs == infinite
                                          ? Clock::TimePoint::max()
                                          : clock.deadlineAfter(std::chrono::milliseconds(timeoutMs));
    std::uint32_t result = waitTimedOut;
    std::unique_lock<std::mutex> lock(eventMutex());
    auto satisfied = [&] {
        if (waitAll) {
            for (Event* e : events) {
                if (!e->signalled_) {
                    return false;
                }
            }
            for (Event* e : events) {
                if (!e->manual_) {
                    e->signalled_ = false;
                }
            }
            result = waitObject0;
            return true;
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i]->signalled_) {
                if (!events[i]->manual_) {
                    events[i]->signalled_ = false;
                }
                result = waitObject0 + static_cast<std::uint32_t>(i);
                return true;
            }
        }
        return false;
    };
    if (timeoutMs == 0) {
        return satisfied() ? result : waitTimedOut;
    }
    return clock.waitUntil(lock, eventCondition(), deadline, satisfied) ? result : waitTimedOut;
}

std::uint32_t waitForEvent(Event& event, std::uint32_t timeoutMs)
{
    Event* one[] = {&event};
    return waitForEvents(std::span<Event* const>(one), false, timeoutMs);
}

std::uint32_t waitForEvents(std::initializer_list<Event*> events, bool waitAll, std::uint32_t timeoutMs)
{
    return waitForEvents(std::span<Event* const>(events.begin(), events.size()), waitAll, timeoutMs);
}

}  // namespace os
