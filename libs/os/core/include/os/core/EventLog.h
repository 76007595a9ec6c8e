#pragma once
// The system's log of events (the syslog service, which the journal keeps where one runs): lines of
// the program under its name, there for anyone to read whether or not a debugger is attached.
#include <string>

namespace os {

enum class EventSeverity { error, critical };

// Names the program in its lines; the first name given stays.
void openEventLog(const std::string& programName);
void reportEvent(EventSeverity severity, const std::string& text);

}  // namespace os
