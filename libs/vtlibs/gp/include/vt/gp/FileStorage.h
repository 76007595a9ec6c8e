#pragma once
// A storage over a buffered file stream. Locks are exclusive, whole-file and advisory between
// processes and between storages (each open is its own lock holder).
#include <cstdint>
#include <cstdio>

#include "vt/gp/Path.h"
#include "vt/gp/Storage.h"

namespace VT::GP {

class FileStorage : public IStorage {
public:
    enum eLock : std::int32_t { lockNone = 0, lockFailAtOnce = 1, lockWait = 2 };

    FileStorage() = default;
    ~FileStorage() override;

    // Mode 1 reads; 2 creates or truncates for writing and needs a file path with a file type;
    // 3 reads and writes, creating a missing file that has a file type. A refused mode or path
    // answers false and leaves the storage closed; a file that fails to open or to lock leaves it
    // in error. An open storage is closed first.
    bool open(const Path& path, std::int32_t mode, std::int32_t lock);
    // Unlocks and closes; the path is forgotten.
    void close();
    // Writes the buffered bytes and takes the file size again; without a file, sets error.
    void flush();
    // The size taken at open (or by the last flush); in the writable modes the file is asked anew.
    std::int64_t getSize();
    const Path& getPath() const { return m_path; }

    using IStorage::seek;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t getPosition() override;
    void seek(std::int64_t offset, int origin) override;

private:
    enum class Direction { none, reading, writing };
    // A stream that reads and writes must be repositioned between the two directions.
    void turnTo(Direction direction);

    Path m_path;
    std::FILE* m_stream = nullptr;
    std::int64_t m_cachedSize = 0;
    bool m_locked = false;
    Direction m_direction = Direction::none;
};

// Creates an empty file for a file path with a file type when nothing exists there yet; true when
// the file exists afterwards.
bool createFileIfMissing(const Path& path);
// Takes an exclusive lock on the whole file at once, or answers false.
bool tryLockFile(std::FILE* stream);

}  // namespace VT::GP
