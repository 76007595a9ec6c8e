#include "os/core/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace os {

std::FILE* openFile(const std::string& path, const char* mode)
{
    const std::string withCloseOnExec = std::string(mode) + "e";
    return std::fopen(path.c_str(), withCloseOnExec.c_str());
}

std::FILE* openFileForWritingUncut(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

bool createNewFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool lockFile(std::FILE* file, bool wait)
{
    if (file == nullptr)
        return false;
    const int fd = ::fileno(file);
    if (fd < 0)
        return false;
    if (!wait)
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void unlockFile(std::FILE* file)
{
    if (file != nullptr)
        ::flock(::fileno(file), LOCK_UN);
}

bool truncateFile(std::FILE* file) { return file != nullptr && ::ftruncate(::fileno(file), 0) == 0; }

bool isFolder(std::FILE* file)
{
    struct stat st {};
    return file != nullptr && ::fstat(::fileno(file), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t filePosition(std::FILE* file) { return static_cast<std::int64_t>(::ftello(file)); }

bool seekFile(std::FILE* file, std::int64_t offset, int origin)
{
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

}  // namespace os
