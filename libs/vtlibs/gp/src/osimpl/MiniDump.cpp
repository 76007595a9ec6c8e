// Linux has no minidump writer: a dump here is a text report of the failing thread, the exception
// and the process's mappings (small) plus its status and thread list (full), written through.
#include "vt/gp/CrashHandler.h"

#include "os/core/Thread.h"
#include "vt/gp/Utf.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace VT::GP {
namespace {

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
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
    int in = ::open(path, O_RDONLY | O_CLOEXEC);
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

bool writeMiniDump(const std::u16string& path, std::int32_t kind, const ExceptionPointers* pointers)
{
    if (kind != 1 && kind != 2)
        return false;
    std::string file = toUtf8(path);
    if (file.empty())
        return false;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    char head[256];
    std::snprintf(head, sizeof head, "crash dump (%s)\nprocess %d\nthread %u\n", kind == 2 ? "full" : "small",
                  static_cast<int>(::getpid()), os::currentThreadId());
    bool ok = writeText(fd, head);
    if (pointers && pointers->record) {
        std::snprintf(head, sizeof head, "exception 0x%08X at %p\n", pointers->record->code,
                      pointers->record->address);
        ok = ok && writeText(fd, head);
    }
    ok = ok && copyFile(fd, "mappings", "/proc/self/maps");
    if (kind == 2)
        ok = ok && copyFile(fd, "status", "/proc/self/status") && writeThreads(fd);
    ok = (::close(fd) == 0) && ok;
    return ok;
}

}  // namespace VT::GP
