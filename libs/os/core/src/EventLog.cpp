#include "os/core/EventLog.h"

#include <syslog.h>

namespace os {

void openEventLog(const std::string& programName)
{
    // openlog keeps the pointer: the name outlives every later line.
    static const std::string name = programName;
    ::openlog(name.c_str(), LOG_PID, LOG_USER);
}

void reportEvent(EventSeverity severity, const std::string& text)
{
    ::syslog(severity == EventSeverity::critical ? LOG_CRIT : LOG_ERR, "%s", text.c_str());
}

}  // namespace os
