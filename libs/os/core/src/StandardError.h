#pragma once
// Whole writes to standard error with plain system calls: the alert and debugger outputs run on
// the way out of failing processes, where stdio's buffers and locks may not be usable.
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace os::DETAIL {

inline void writeToStandardError(const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace os::DETAIL
