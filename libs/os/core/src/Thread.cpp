#include "os/core/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace os {
namespace {
thread_local std::uint32_t tLastError = 0;
thread_local std::uint32_t tThreadId = 0;
}  // namespace

std::uint32_t currentThreadId()
{
    if (tThreadId == 0) {
        tThreadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    }
    return tThreadId;
}

std::uint32_t lastError() { return tLastError; }
void setLastError(std::uint32_t error) { tLastError = error; }
}  // namespace os
