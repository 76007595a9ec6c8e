#include "vt/gp/Log.h"

#include "os/core/Debugger.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>

namespace VT::GP {

std::uint32_t logLevel = 2;

namespace {
std::atomic<std::ostream*> g_streams[4];
std::mutex g_logMutex;
std::atomic<LogEventSource*> g_eventSource{nullptr};

os::JournalPriority journalPriority(std::uint8_t level)
{
    switch (level) {
    case 0:
        return os::JournalPriority::debug;
    case 1:
        return os::JournalPriority::info;
    case 2:
        return os::JournalPriority::error;
    default:
        return os::JournalPriority::critical;
    }
}
}  // namespace

void setLogStream(std::uint32_t slot, std::ostream* stream)
{
    if (slot < 4)
        g_streams[slot].store(stream, std::memory_order_release);
}

void setLogEventSource(LogEventSource* source) { g_eventSource.store(source, std::memory_order_release); }

void logMessage(std::uint8_t level, const char* format, ...)
{
    std::ostream* stream = logLevel < 4 ? g_streams[logLevel].load(std::memory_order_acquire) : nullptr;
    char text[1024];
    bool formatted = false;
    va_list args;
    va_start(args, format);
    auto formatOnce = [&] {
        if (formatted)
            return;
        formatted = true;
        // vsnprintf cuts at 1023 bytes and always terminates; an encoding error leaves "".
        if (format == nullptr || std::vsnprintf(text, sizeof text, format, args) < 0)
            text[0] = '\0';
    };

    if (stream) {
        formatOnce();
        std::lock_guard lock(g_logMutex);
        stream->write(text, static_cast<std::streamsize>(std::strlen(text)));
        stream->flush();
    }
    formatOnce();
    os::outputDebugString(std::string_view(text), journalPriority(level));
    if (!stream && (level == 2 || level == 3)) {
        formatOnce();
        if (LogEventSource* source = g_eventSource.load(std::memory_order_acquire))
            source->reportError(level == 2 ? 0xC0000102u : 0xC0000103u, text);
    }
    va_end(args);
}

}  // namespace VT::GP
