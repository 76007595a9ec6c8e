#include "vt/gp/Log.h"

#include <cstdio>

#include "os/core/EventLog.h"

namespace VT::GP {
namespace {

class SystemLogEventSource final : public LogEventSource {
public:
    explicit SystemLogEventSource(const char* ident) { os::openEventLog(ident ? ident : ""); }
    void reportError(std::uint32_t eventId, const char* text) override
    {
        char id[16];
        std::snprintf(id, sizeof id, "[%#x] ", eventId);
        os::reportEvent(eventId == 0xC0000103u ? os::EventSeverity::critical : os::EventSeverity::error,
                        id + std::string(text ? text : ""));
    }
};

}  // namespace

LogEventSource& systemLogEventSource(const char* ident)
{
    static SystemLogEventSource source(ident);
    return source;
}

}  // namespace VT::GP
