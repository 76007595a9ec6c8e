#pragma once
// A little-endian stream over bytes in memory, as the loaders get one from a resource.
#include <cstdint>
#include <cstring>
#include <vector>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"

namespace VT::UIA::test {

class MemoryStream {
public:
    explicit MemoryStream(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes)
    {
        m_storage.openOnMemory(static_cast<const void*>(m_bytes.data()),
                               static_cast<std::uint32_t>(m_bytes.size()));
        m_stream.setStorage(&m_storage);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    GP::Stream& stream() { return m_stream; }
    GP::MemoryStorage& storage() { return m_storage; }

private:
    std::vector<std::uint8_t> m_bytes;
    GP::MemoryStorage m_storage;
    GP::Stream m_stream{nullptr, GP::Stream::littleEndian};
};

}  // namespace VT::UIA::test

namespace VT::UIA::test {

// Bytes in memory that note every read asked for after one came back short. Such a read is the
// reader's fault, and it is answered with 0xFF bytes, which no format here takes for a length or a
// chunk, so that a reader that ignores the short read fails fast rather than spinning on bytes it
// never got.
class WatchedStorage : public GP::IStorage {
public:
    explicit WatchedStorage(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        m_inner.openOnMemory(static_cast<const void*>(m_bytes.data()),
                             static_cast<std::uint32_t>(m_bytes.size()));
        m_state = stateOpen;
        m_openMode = modeRead;
    }
    std::uint32_t read(void* buffer, std::uint32_t count) override
    {
        if (m_shortReads > 0) {
            ++m_readsAfterShort;
            std::memset(buffer, 0xFF, count);
            return count;
        }
        const std::uint32_t n = m_inner.read(buffer, count);
        if (n < count)
            ++m_shortReads;
        m_state = m_inner.getState();
        return n;
    }
    std::uint32_t write(const void*, std::uint32_t) override { return 0; }
    std::int64_t getPosition() override { return m_inner.getPosition(); }
    void seek(std::int64_t offset, int origin) override
    {
        m_inner.seek(offset, origin);
        m_state = m_inner.getState();
    }

    int shortReads() const { return m_shortReads; }
    int readsAfterShort() const { return m_readsAfterShort; }

private:
    std::vector<std::uint8_t> m_bytes;
    GP::MemoryStorage m_inner;
    int m_shortReads = 0;
    int m_readsAfterShort = 0;
};

}  // namespace VT::UIA::test
