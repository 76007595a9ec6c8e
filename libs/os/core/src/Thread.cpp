#include "os/core/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace os {
namespace {
thread_local std::uint32_t tLastError = 0;
}  // namespace

// Not cached: a child made by fork() must not answer with its parent's thread id.
std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

std::uint32_t lastError() { return tLastError; }
void setLastError(std::uint32_t error) { tLastError = error; }
}  // namespace os
