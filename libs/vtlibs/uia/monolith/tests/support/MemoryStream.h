#pragma once
// A little-endian stream over bytes in memory, as the loaders get one from a resource.
#include <cstdint>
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
