#include "os/core/Debugger.h"

#include "StandardError.h"
#include "os/core/Utf16.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace os {
namespace {

struct StandIn {
    bool attached;
    ScopedDebuggerStandIn::Sink sink;
    void* context;
    std::atomic<unsigned> breaks{0};
};
std::atomic<StandIn*> g_standIn{nullptr};

// TracerPid is the pid of the attached tracer, 0 without one. Read with plain system calls: this
// runs on the way out of a failing process, where allocation may not be safe.
bool tracerAttached()
{
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[4096];
    std::size_t used = 0;
    ssize_t n;
    while (used < sizeof buf - 1 && (n = ::read(fd, buf + used, sizeof buf - 1 - used)) > 0)
        used += static_cast<std::size_t>(n);
    ::close(fd);
    buf[used] = '\0';
    const char* p = std::strstr(buf, "\nTracerPid:");
    if (!p)
        return false;
    p += std::strlen("\nTracerPid:");
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p >= '1' && *p <= '9';
}

}  // namespace

bool isDebuggerPresent()
{
    if (StandIn* s = g_standIn.load(std::memory_order_acquire))
        return s->attached;
    return tracerAttached();
}

void outputDebugString(std::string_view utf8, JournalPriority priority)
{
    writeToJournal(priority, utf8);
    if (StandIn* s = g_standIn.load(std::memory_order_acquire)) {
        if (!s->attached)
            return;
        if (s->sink) {
            s->sink(s->context, utf8);
            return;
        }
    } else if (!tracerAttached()) {
        return;
    }
    DETAIL::writeToStandardError(utf8.data(), utf8.size());
}

void outputDebugString(std::u16string_view utf16, JournalPriority priority)
{
    outputDebugString(std::string_view(utf16ToUtf8(utf16)), priority);
}

void debugBreak()
{
    if (StandIn* s = g_standIn.load(std::memory_order_acquire)) {
        if (s->attached)
            s->breaks.fetch_add(1);
        return;
    }
    if (tracerAttached())
        ::raise(SIGTRAP);
}

ScopedDebuggerStandIn::ScopedDebuggerStandIn(bool attached, Sink sink, void* context)
{
    g_standIn.store(new StandIn{attached, sink, context}, std::memory_order_release);
}

unsigned ScopedDebuggerStandIn::breaks() const
{
    StandIn* s = g_standIn.load(std::memory_order_acquire);
    return s ? s->breaks.load() : 0;
}

ScopedDebuggerStandIn::~ScopedDebuggerStandIn()
{
    delete g_standIn.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace os
