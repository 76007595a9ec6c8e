#pragma once
// Manual- and auto-reset events with waits on one or several and a time-out in milliseconds.
// Waits run on os::Clock, so virtual time drives their time-outs.
#include <cstdint>
#include <initializer_list>
#include <span>

namespace os {

inline constexpr std::uint32_t infinite = 0xFFFFFFFFu;
inline constexpr std::uint32_t waitObject0 = 0;     // + index of the event that ended the wait
inline constexpr std::uint32_t waitTimedOut = 258;  // same number as error::waitTimeout
inline constexpr std::uint32_t waitFailed = 0xFFFFFFFFu;

class Event {
public:
    enum class Reset { manual, automatic };
    explicit Event(Reset reset, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    bool isManualReset() const { return manual_; }
    // Current state without consuming it.
    bool isSet() const;

private:
    friend std::uint32_t waitForEvents(std::span<Event* const>, bool, std::uint32_t);
    const bool manual_;
    bool signalled_;
};

// Waits until one event (waitAll false) or all of them (waitAll true) are set, or the time-out
// passes. Answers waitObject0 + index (the lowest set index for waitAll false; waitObject0 for
// waitAll true), waitTimedOut, or waitFailed for an empty list or a null entry. Satisfied
// auto-reset events are reset, all together for waitAll.
std::uint32_t waitForEvents(std::span<Event* const> events, bool waitAll, std::uint32_t timeoutMs);
std::uint32_t waitForEvent(Event& event, std::uint32_t timeoutMs);
std::uint32_t waitForEvents(std::initializer_list<Event*> events, bool waitAll, std::uint32_t timeoutMs);

}  // namespace os
