#include "vt/gp/FileStorage.h"

#include "common/PathContainer.h"
#include "os/core/File.h"

namespace VT::GP {
namespace {

// The size of the file itself: a container subpath must not open the container to ask its item.
std::int64_t sizeOfFile(const Path& path) { return getFileSize(pathcontainer::containerFile(path)); }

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
    return os::createNewFile(path.getFullPath());
}

bool tryLockFile(std::FILE* stream) { return os::lockFile(stream, false); }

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
        stream = os::openFile(name, "rb");
        break;
    case modeWrite:
        createFileIfMissing(path);
        if (lock == lockFailAtOnce || lock == lockWait) {
            stream = os::openFileForWritingUncut(name);
            truncateAfterLock = true;
        } else {
            stream = os::openFile(name, "wb");
        }
        break;
    case modeReadWrite:
        createFileIfMissing(path);
        stream = os::openFile(name, "r+b");
        break;
    }
    if (stream != nullptr && os::isFolder(stream)) {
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
        locked = os::lockFile(stream, true);
    if (locked && truncateAfterLock)
        locked = os::truncateFile(stream);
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
            os::unlockFile(m_stream);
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
    const std::int64_t position = os::filePosition(m_stream);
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
    if (!os::seekFile(m_stream, offset, whence)) {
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
