#pragma once
// The debugger seam: whether one is attached, its output channel and its break.
// With no debugger attached the output goes to the journal only and the break does nothing.
#include <string_view>

#include "os/core/Journal.h"

namespace os {

// True when a tracer is attached to this process (TracerPid in /proc/self/status), or as a test says.
bool isDebuggerPresent();

// Writes the line to the system journal at `priority` (see Journal.h), and to the debugger's
// output (standard error) when a debugger is attached.
void outputDebugString(std::string_view utf8, JournalPriority priority = JournalPriority::debug);
// The UTF-16 form; unpaired surrogates are left out.
void outputDebugString(std::u16string_view utf16, JournalPriority priority = JournalPriority::debug);

// Stops at the debugger (SIGTRAP) when one is attached; otherwise returns at once, so a process
// without a debugger is never killed by the trap.
void debugBreak();

// Test stand-in for the debugger: while it lives, isDebuggerPresent() answers `attached`, every
// debugger output goes to `sink` (when set) instead of standard error, and a break while attached is
// counted instead of trapping. Not nested; one at a time.
class ScopedDebuggerStandIn {
public:
    using Sink = void (*)(void* context, std::string_view utf8);
    explicit ScopedDebuggerStandIn(bool attached, Sink sink = nullptr, void* context = nullptr);
    ~ScopedDebuggerStandIn();
    // Breaks taken since it was made (from any thread).
    unsigned breaks() const;
    ScopedDebuggerStandIn(const ScopedDebuggerStandIn&) = delete;
    ScopedDebuggerStandIn& operator=(const ScopedDebuggerStandIn&) = delete;
};

}  // namespace os
