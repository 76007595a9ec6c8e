#pragma once
// Trace channels: dotted UTF-8 names ("GP.VolumeInfo.rescanInternal"). A leading '+' is always on,
// a leading '-' is on only when listed (mode 2); the empty or null name is always on. A trace line
// is "<channel without its sign>: <message>\n" (or just "<message>\n"), written to the trace console
// when one is set, else to the debugger's output; to the system journal in both cases.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VT::GP {

// 0: only '+' and empty channels; 1: listed channels too; 2: unsigned channels and listed '-' ones.
extern std::int32_t traceMode;

bool isTraceEnabled(const char* channel);
void trace(const char* channel, const char* message, std::size_t length);
inline void trace(const char* channel, const std::string& message)
{
    trace(channel, message.data(), message.size());
}

// The listed channel names; a listed name enables itself and every channel below it ("GP" -> "GP.x").
// Changed only while no trace runs (start-up, shut-down).
void enableTraceChannel(const std::string& name);
void clearTraceChannels();

// Sets the trace console (UTF-8 terminal output, not owned), or none for nullptr.
void setTraceConsole(std::FILE* console);

}  // namespace VT::GP
