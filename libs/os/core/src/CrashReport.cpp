#include "os/core/CrashReport.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os/core/Thread.h"

namespace os {
namespace {

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writeText(int fd, const std::string& s) { return writeAll(fd, s.data(), s.size()); }

bool copyFile(int fd, const char* title, const char* path)
{
    if (!writeText(fd, std::string("\n[") + title + "]\n"))
        return false;
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return writeText(fd, "(unreadable)\n");
    char buf[4096];
    ssize_t n;
    bool ok = true;
    while (ok && (n = ::read(in, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        ok = writeAll(fd, buf, static_cast<std::size_t>(n));
    }
    ::close(in);
    return ok;
}

bool writeThreads(int fd)
{
    if (!writeText(fd, "\n[threads]\n"))
        return false;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return writeText(fd, "(unreadable)\n");
    bool ok = true;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        ok = ok && writeText(fd, std::string(e->d_name) + "\n");
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

bool writeCrashReport(const std::string& path, bool full, const CrashException* exception)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    char head[256];
    std::snprintf(head, sizeof head, "crash dump (%s)\nprocess %d\nthread %u\n", full ? "full" : "small",
                  static_cast<int>(::getpid()), currentThreadId());
    bool ok = writeText(fd, head);
    if (exception) {
        std::snprintf(head, sizeof head, "exception 0x%08X at %p\n", exception->code, exception->address);
        ok = ok && writeText(fd, head);
    }
    ok = ok && copyFile(fd, "mappings", "/proc/self/maps");
    if (full)
        ok = ok && copyFile(fd, "status", "/proc/self/status") && writeThreads(fd);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

}  // namespace os
