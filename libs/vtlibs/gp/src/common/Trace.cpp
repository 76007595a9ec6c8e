#include "vt/gp/Trace.h"

#include "os/core/Debugger.h"
#include "os/core/Journal.h"
#include "vt/gp/Utf.h"

#include <atomic>
#include <cstring>
#include <set>

namespace VT::GP {

std::int32_t traceMode = 0;

namespace {
// Read without a lock: it changes only while no trace runs.
std::set<std::string> g_channels;
std::atomic<std::FILE*> g_console{nullptr};

bool listed(const char* channel)
{
    std::size_t len = std::strlen(channel);
    for (const std::string& name : g_channels) {
        if (name.empty() || name.size() > len)
            continue;
        if (std::memcmp(name.data(), channel, name.size()) == 0 &&
            (channel[name.size()] == '\0' || channel[name.size()] == '.'))
            return true;
    }
    return false;
}
}  // namespace

bool isTraceEnabled(const char* channel)
{
    if (!channel || channel[0] == '\0' || channel[0] == '+')
        return true;
    switch (traceMode) {
    case 0:
        return false;
    case 1:
        return listed(channel[0] == '-' ? channel + 1 : channel);
    case 2:
        return channel[0] != '-' || listed(channel + 1);
    default:
        return false;
    }
}

void trace(const char* channel, const char* message, std::size_t length)
{
    if (!isTraceEnabled(channel))
        return;
    std::u16string line;
    if (channel && (channel[0] == '+' || channel[0] == '-'))
        ++channel;
    if (channel && channel[0] != '\0') {
        line = toUtf16(channel);
        line += u": ";
    }
    line += toUtf16(std::string_view(message ? message : "", message ? length : 0));
    line += u'\n';
    if (std::FILE* console = g_console.load(std::memory_order_acquire)) {
        std::string out = toUtf8(line);
        os::writeToJournal(os::JournalPriority::debug, out);
        std::fwrite(out.data(), 1, out.size(), console);
        std::fflush(console);
    } else {
        os::outputDebugString(std::u16string_view(line));
    }
}

void enableTraceChannel(const std::string& name) { g_channels.insert(name); }

void clearTraceChannels() { g_channels.clear(); }

void setTraceConsole(std::FILE* console) { g_console.store(console, std::memory_order_release); }

}  // namespace VT::GP
