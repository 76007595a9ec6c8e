#pragma once
// The system journal, where a program's diagnostic lines are kept for anyone to read, under the
// program's name as identifier (`journalctl -t <name>`). Without a journal (no systemd, a
// container) a line goes nowhere and nothing else changes.
#include <string_view>

namespace os {

// The syslog priorities the journal stores with each line.
enum class JournalPriority { critical = 2, error = 3, warning = 4, info = 6, debug = 7 };

// Sends one line; a trailing line end is dropped. Safe from any thread.
void writeToJournal(JournalPriority priority, std::string_view utf8);

// Test stand-in for the journal: while it lives, every line goes to `sink` instead. Not nested.
class ScopedJournalStandIn {
public:
    using Sink = void (*)(void* context, JournalPriority priority, std::string_view utf8);
    ScopedJournalStandIn(Sink sink, void* context);
    ~ScopedJournalStandIn();
    ScopedJournalStandIn(const ScopedJournalStandIn&) = delete;
    ScopedJournalStandIn& operator=(const ScopedJournalStandIn&) = delete;
};

}  // namespace os
