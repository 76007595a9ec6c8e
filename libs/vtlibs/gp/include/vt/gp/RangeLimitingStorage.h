#pragma once
// A window onto another storage: positions count from the window's first byte, and reads and
// writes stop at its end. A length of 0 leaves the window open-ended. Offsets, lengths and the base
// positions compared with them are 32-bit, so a window lies within the first 4 GiB of its base.
#include <cstdint>
#include <optional>

#include "vt/gp/Storage.h"

namespace VT::GP {

class RangeLimitingStorage : public IStorage {
public:
    RangeLimitingStorage() = default;
    ~RangeLimitingStorage() override;

    // Does not move the base: the caller seeks it into the window first. False when the base is
    // missing or positioned outside the window; an owned base is then deleted.
    bool open(std::uint32_t windowOffset, std::uint32_t windowLength, IStorage* base, bool ownsBase);
    // Deletes an owned base.
    void close();

    IStorage* getBase() const { return m_base; }
    std::uint32_t getWindowOffset() const { return m_windowOffset; }
    std::uint32_t getWindowLength() const { return m_windowLength; }

    using IStorage::seek;
    // Reads and writes do not change the window's own state; the base's state tells.
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    std::int64_t getPosition() override;
    // A negative offset is allowed only from the current position; from the end, the offset counts
    // back from the window's last byte.
    void seek(std::int64_t offset, int origin) override;

private:
    // The base position (low 32 bits) when it lies within the window.
    std::optional<std::uint32_t> basePositionInWindow() const;
    std::uint32_t clipToWindow(std::uint32_t count, bool& outside) const;

    IStorage* m_base = nullptr;
    bool m_ownsBase = false;
    std::uint32_t m_windowOffset = 0;
    std::uint32_t m_windowLength = 0;
};

}  // namespace VT::GP
