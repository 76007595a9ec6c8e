#pragma once
// The developers' log: printf-style texts with a numeric level (1 detail, 2 error, 3 severe).
// Callers test the level first: a message of level L is passed on only when logLevel <= L.
// A written message goes to the stream of the current level's slot (when set), to the debugger's
// output channel (the system journal, at the level's priority, and standard error while a debugger
// is attached), and, for levels 2 and 3 without a stream, to the event source.
#include <cstdint>
#include <iosfwd>

namespace VT::GP {

// The log level setting, 0..3; 2 unless changed.
extern std::uint32_t logLevel;

inline bool isLogLevelEnabled(std::uint8_t level) { return logLevel <= level; }

// Formats (at most 1023 bytes, longer output cut) and writes the text unchanged: no prefix, no line end.
void logMessage(std::uint8_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Sets the stream of one slot (0..3, selected by logLevel); nullptr empties it. Not owned.
void setLogStream(std::uint32_t slot, std::ostream* stream);

// Where level-2 and level-3 texts go when no stream is set; event ids 0xC0000102 and 0xC0000103.
class LogEventSource {
public:
    virtual ~LogEventSource() = default;
    virtual void reportError(std::uint32_t eventId, const char* text) = 0;
};
// Registers `source` (not owned), or none for nullptr.
void setLogEventSource(LogEventSource* source);
// The system log (syslog) as event source, with `ident` as its name.
LogEventSource& systemLogEventSource(const char* ident);

}  // namespace VT::GP
