#include "vt/gp/Log.h"

#include <string>
#include <syslog.h>

namespace VT::GP {
namespace {

class SystemLogEventSource final : public LogEventSource {
public:
    explicit SystemLogEventSource(const char* ident) { ::openlog(ident, LOG_PID, LOG_USER); }
    void reportError(std::uint32_t eventId, const char* text) override
    {
        ::syslog(eventId == 0xC0000103u ? LOG_CRIT : LOG_ERR, "[%#x] %s", eventId, text);
    }
};

}  // namespace

LogEventSource& systemLogEventSource(const char* ident)
{
    // openlog keeps the pointer: the name must outlive the source, so it is held here.
    static std::string name = ident ? ident : "";
    static SystemLogEventSource source(name.c_str());
    return source;
}

}  // namespace VT::GP
