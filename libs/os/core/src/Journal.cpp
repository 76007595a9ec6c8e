#include "os/core/Journal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/uio.h>
#include <systemd/sd-journal.h>

namespace os {
namespace {

struct StandIn {
    ScopedJournalStandIn::Sink sink;
    void* context;
};
std::atomic<StandIn*> g_standIn{nullptr};

// Lines up to this size are built on the stack: they are also written on the way out of a
// failing process, where allocation may not be safe.
constexpr std::size_t stackLineSize = 4096;
const char messageField[] = "MESSAGE=";

}  // namespace

void writeToJournal(JournalPriority priority, std::string_view utf8)
{
    if (!utf8.empty() && utf8.back() == '\n') {
        utf8.remove_suffix(1);
    }
    if (StandIn* s = g_standIn.load(std::memory_order_acquire)) {
        s->sink(s->context, priority, utf8);
        return;
    }
    char priorityField[16];
    std::snprintf(priorityField, sizeof priorityField, "PRIORITY=%d", static_cast<int>(priority));
    char identifierField[256];
    std::snprintf(identifierField, sizeof identifierField, "SYSLOG_IDENTIFIER=%s",
                  program_invocation_short_name);

    char stackLine[stackLineSize];
    std::string heapLine;
    char* message = stackLine;
    const std::size_t size = sizeof messageField - 1 + utf8.size();
    if (size > sizeof stackLine) {
        heapLine.resize(size);
        message = heapLine.data();
    }
    std::memcpy(message, messageField, sizeof messageField - 1);
    std::memcpy(message + sizeof messageField - 1, utf8.data(), utf8.size());

    const iovec fields[] = {
        {priorityField, std::strlen(priorityField)},
        {identifierField, std::strlen(identifierField)},
        {message, size},
    };
    // Fails (ENOENT) without a journal; there is nobody to tell then.
    const int saved = errno;
    ::sd_journal_sendv(fields, 3);
    errno = saved;
}

ScopedJournalStandIn::ScopedJournalStandIn(Sink sink, void* context)
{
    g_standIn.store(new StandIn{sink, context}, std::memory_order_release);
}

ScopedJournalStandIn::~ScopedJournalStandIn()
{
    delete g_standIn.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace os
