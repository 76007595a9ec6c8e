#pragma once
// A random-access byte source and sink with a 64-bit position and a state (closed, open, end
// reached, error). No storage throws or prints: every operation answers with a count, a position or
// nothing, and leaves its verdict in the state, which the caller reads. One thread at a time.
#include <cstdint>

namespace VT::GP {

class IStorage {
public:
    enum eState : std::int32_t { stateClosed = 0, stateOpen = 1, stateEndReached = 2, stateError = 3 };
    // Mode 2 is a bit: modes 2 and 3 write.
    enum eMode : std::int32_t { modeNone = 0, modeRead = 1, modeWrite = 2, modeReadWrite = 3 };
    enum eOrigin : int { originBegin = 0, originCurrent = 1, originEnd = 2 };

    virtual ~IStorage() = default;

    // Also true in the error and end-reached states.
    virtual bool isOpen() const { return m_state != stateClosed; }
    virtual std::uint32_t read(void* buffer, std::uint32_t count) = 0;
    virtual std::uint32_t write(const void* buffer, std::uint32_t count) = 0;
    std::int64_t tell() { return getPosition(); }
    // -1 when not open. A file whose position cannot be read is put in error.
    virtual std::int64_t getPosition() = 0;
    void seek(std::int32_t offset, int origin) { seek(static_cast<std::int64_t>(offset), origin); }
    virtual void seek(std::int64_t offset, int origin) = 0;

    std::int32_t getState() const { return m_state; }
    std::int32_t getOpenMode() const { return m_openMode; }
    bool isWritable() const { return (m_openMode & modeWrite) != 0; }

protected:
    IStorage() = default;
    IStorage(const IStorage&) = delete;
    IStorage& operator=(const IStorage&) = delete;

    // Reading, writing and relative seeks need one of these two states.
    bool isReadyForTransfer() const { return m_state == stateOpen || m_state == stateEndReached; }

    std::int32_t m_openMode = modeNone;
    std::int32_t m_state = stateClosed;
};

}  // namespace VT::GP
