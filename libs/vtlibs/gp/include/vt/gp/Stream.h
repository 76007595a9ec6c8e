#pragma once
// The typed face of a storage: bytes, byte runs and 16- and 32-bit integers in a byte order. Each
// operation is one call of the storage; success shows in the storage's state, not in the value.
// The storage is not owned.
#include <cstdint>

#include "vt/gp/Storage.h"

namespace VT::GP {

class Stream {
public:
    // 1: least significant byte first; any other value: most significant byte first.
    static constexpr std::int32_t littleEndian = 1;
    static constexpr std::int32_t bigEndian = 0;

    explicit Stream(IStorage* storage = nullptr, std::int32_t byteOrder = littleEndian)
        : m_storage(storage),
          m_byteOrder(byteOrder)
    {
    }
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Bytes a short read did not deliver count as 0.
    std::uint8_t readU8();
    std::uint32_t readBytes(void* buffer, std::uint32_t count);
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::uint32_t writeU8(std::uint8_t value);
    std::uint32_t writeU32(std::uint32_t value);

    void setStorage(IStorage* storage) { m_storage = storage; }
    IStorage* getStorage() const { return m_storage; }
    std::int32_t getByteOrder() const { return m_byteOrder; }
    void setByteOrder(std::int32_t byteOrder) { m_byteOrder = byteOrder; }

    // The storage is open or at its end.
    bool isUsable() const;

private:
    IStorage* m_storage;
    std::int32_t m_byteOrder;
};

}  // namespace VT::GP
