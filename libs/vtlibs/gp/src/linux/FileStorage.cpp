#include "vt/gp/FileStorage.h"

#include "common/PathContainer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace VT::GP {
namespace {

bool lockWaiting(int fd)
{
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The size of the file itself: a container subpath must not open the container to ask its item.
std::int64_t sizeOfFile(const Path& path) { return getFileSize(pathcontainer::containerFile(path)); }

bool isFolder(std::FILE* stream)
{
    struct stat st {};
    return ::fstat(::fileno(stream), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool createFileIfMissing(const Path& path)
{
    if (path.getKind() != Path::kindFile || path.getFileType() == nullptr || !path.isFileSystemPath())
        return false;
    // A container item is never made as a file: the text before its '<' names another file.
    if (!path.getContainerSubpath().empty())
        return false;
    if (path.exists())
        return true;
    const int fd = ::open(path.getFullPath().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool tryLockFile(std::FILE* stream)
{
    if (stream == nullptr)
        return false;
    const int fd = ::fileno(stream);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

FileStorage::~FileStorage() { close(); }

bool FileStorage::open(const Path& pathToOpen, std::int32_t mode, std::int32_t lock)
{
    // A copy: the path may be this storage's own (getPath()), which close() clears.
    const Path path = pathToOpen;
    if (isOpen())
        close();
    if (mode != modeRead && mode != modeWrite && mode != modeReadWrite)
        return false;
    if (mode == modeWrite && (path.getKind() != Path::kindFile || path.getFileType() == nullptr))
        return false;
    // A drive or network path fails as a missing file does; taken as a name here, it would open or
    // create a file of that literal name in the current folder.
    if (!path.isFileSystemPath()) {
        m_state = stateError;
        return false;
    }
    // On Linux '<' may stand in a real file name, so a path with a container subpath may mean a file
    // the user has ("report<1>.txt"); writing would create or cut the file before the '<' instead.
    // Such a path is read only, as the container it names.
    if (mode != modeRead && !path.getContainerSubpath().empty()) {
        m_state = stateError;
        return false;
    }
    const std::string& name = path.getFullPath();
    std::FILE* stream = nullptr;
    // Truncation waits for the lock, or a writer would cut the file of the storage that holds it.
    bool truncateAfterLock = false;
    switch (mode) {
    case modeRead:
        stream = std::fopen(name.c_str(), "rbe");
        break;
    case modeWrite:
        createFileIfMissing(path);
        if (lock == lockFailAtOnce || lock == lockWait) {
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (fd >= 0) {
                stream = ::fdopen(fd, "wb");
                if (stream == nullptr)
                    ::close(fd);
            }
            truncateAfterLock = true;
        } else {
            stream = std::fopen(name.c_str(), "wbe");
        }
        break;
    case modeReadWrite:
        createFileIfMissing(path);
        stream = std::fopen(name.c_str(), "r+be");
        break;
    }
    if (stream != nullptr && isFolder(stream)) {
        std::fclose(stream);
        stream = nullptr;
    }
    if (stream == nullptr) {
        m_state = stateError;
        return false;
    }
    bool locked = true;
    if (lock == lockFailAtOnce)
        locked = tryLockFile(stream);
    if (lock == lockWait)
        locked = lockWaiting(::fileno(stream));
    if (locked && truncateAfterLock)
        locked = ::ftruncate(::fileno(stream), 0) == 0;
    if (!locked) {
        std::fclose(stream);
        m_stream = nullptr;
        m_state = stateError;
        return false;
    }
    m_stream = stream;
    m_openMode = mode;
    m_state = stateOpen;
    m_locked = lock != lockNone;
    m_direction = Direction::none;
    m_path = path;
    m_cachedSize = sizeOfFile(path);
    return true;
}

void FileStorage::close()
{
    if (m_stream != nullptr) {
        if (m_locked) {
            std::fflush(m_stream);
            ::flock(::fileno(m_stream), LOCK_UN);
        }
        std::fclose(m_stream);
    }
    m_openMode = modeNone;
    m_state = stateClosed;
    m_stream = nullptr;
    m_cachedSize = 0;
    m_path.clear();
    m_locked = false;
    m_direction = Direction::none;
}

void FileStorage::turnTo(Direction direction)
{
    if (m_direction != Direction::none && m_direction != direction)
        std::fseek(m_stream, 0, SEEK_CUR);
    m_direction = direction;
}

std::uint32_t FileStorage::read(void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer() || m_stream == nullptr)
        return 0;
    turnTo(Direction::reading);
    const std::size_t got = std::fread(buffer, 1, count, m_stream);
    if (got != count) {
        m_state = stateError;
    } else if (std::feof(m_stream)) {
        m_state = stateEndReached;
    }
    return static_cast<std::uint32_t>(got);
}

std::uint32_t FileStorage::write(const void* buffer, std::uint32_t count)
{
    if (!isReadyForTransfer() || m_stream == nullptr)
        return 0;
    turnTo(Direction::writing);
    if (std::fwrite(buffer, 1, count, m_stream) == count) {
        m_state = stateOpen;
        return count;
    }
    m_state = stateError;
    return 0;
}

std::int64_t FileStorage::getPosition()
{
    if (!isOpen() || m_stream == nullptr)
        return -1;
    const std::int64_t position = ::ftello(m_stream);
    if (position < 0)
        m_state = stateError;
    return position;
}

void FileStorage::seek(std::int64_t offset, int origin)
{
    if (origin == originCurrent && !isReadyForTransfer())
        return;
    if (m_stream == nullptr)
        return;
    int whence = 0;
    switch (origin) {
    case originBegin:
        whence = SEEK_SET;
        break;
    case originCurrent:
        whence = SEEK_CUR;
        break;
    case originEnd:
        whence = SEEK_END;
        break;
    default:
        return;
    }
    m_direction = Direction::none;
    if (::fseeko(m_stream, static_cast<off_t>(offset), whence) != 0) {
        m_state = stateError;
    } else if (m_state == stateError) {
        m_state = stateOpen;
    }
}

void FileStorage::flush()
{
    m_cachedSize = 0;
    if (m_stream == nullptr) {
        m_state = stateError;
        return;
    }
    std::fflush(m_stream);
    m_cachedSize = sizeOfFile(m_path);
}

std::int64_t FileStorage::getSize()
{
    if (isWritable() && m_stream != nullptr) {
        // Bytes still in the stream's buffer belong to the file's size.
        if (m_direction == Direction::writing)
            std::fflush(m_stream);
        m_cachedSize = sizeOfFile(m_path);
    }
    return m_cachedSize;
}

}  // namespace VT::GP
