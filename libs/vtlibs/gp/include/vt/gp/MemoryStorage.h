#pragma once
// A storage over bytes in memory: a view of someone else's bytes (never grown), or a buffer of its
// own that grows by a step or a factor when a write runs past its size. The size is the capacity:
// after a growth it includes the rounding slack, whose bytes hold nothing defined until written.
#include <cstdint>

#include "vt/gp/Storage.h"

namespace VT::GP {

class MemoryStorage : public IStorage {
public:
    MemoryStorage() = default;
    ~MemoryStorage() override;

    // A read-only view of `size` constant bytes; writes are refused.
    void openOnMemory(const void* data, std::uint32_t size);
    // A view of `size` bytes in the given mode (1, 2 or 3; another mode leaves it closed). A writable
    // view never grows: a write past its end is cut to what fits and sets error.
    void openOnMemory(void* data, std::uint32_t size, std::int32_t mode);
    // A buffer of its own of `size` bytes, readable and writable. A write past the end grows it to
    // the next multiple of `growthStep`, or, with a step of 0, by `growthFactor` times its size at a
    // time; a factor that is not above 0 forbids growth. False when the memory cannot be had.
    bool create(std::uint32_t size, std::uint32_t growthStep, float growthFactor);
    void close();

    // Forbids growth even of its own buffer.
    void setFixedSize(bool fixed) { m_fixedSize = fixed; }

    std::uint32_t getSize() const { return m_size; }
    const std::uint8_t* getData() const { return m_buffer; }

    using IStorage::seek;
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t getPosition() override;
    void seek(std::int64_t offset, int origin) override;

protected:
    // Makes room for a write of `count` bytes at the position; answers how many of them fit.
    std::uint32_t grow(std::uint32_t count);

private:
    std::uint32_t refuseGrowth();
    void release();

    bool m_ownsBuffer = false;
    bool m_fixedSize = false;
    std::uint8_t* m_buffer = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_growthStep = 0;
    float m_growthFactor = 0.0f;
    std::uint32_t m_position = 0;
};

}  // namespace VT::GP
