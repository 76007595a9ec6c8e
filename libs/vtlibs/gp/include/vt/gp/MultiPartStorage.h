#pragma once
// A storage whose bytes are spread over an ordered list of part storages, read and written as one
// 64-bit byte space: part 0 first, then part 1, and so on. Where parts come from and how an offset
// maps to a part is the derived class's business; in a writable mode, writing past the size limit
// of a part moves on to a next part that the derived class creates.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "vt/gp/FileStorage.h"
#include "vt/gp/Storage.h"

namespace VT::GP {

template <class PartStorage> class MultiPartStorage : public IStorage {
public:
    static constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();

    MultiPartStorage() = default;
    ~MultiPartStorage() override;

    // Open while the parts list is not empty.
    bool isOpen() const override { return !m_parts.empty(); }
    // A part that delivers or takes fewer bytes than it should ends the transfer in error; the count
    // answered is always what was moved.
    std::uint32_t read(void* buffer, std::uint32_t count) override;
    std::uint32_t write(const void* buffer, std::uint32_t count) override;
    // -1 when closed; 0 while no part is current (the next transfer starts at the beginning).
    std::int64_t getPosition() override;
    using IStorage::seek;
    // From the end, the offset counts back. A boundary between two parts lands at the end of the
    // earlier one; a target beyond the total size is an error.
    void seek(std::int64_t offset, int origin) override;

    // Opens part `index`, which becomes the current part; false when it cannot be had.
    virtual bool openPart(std::int32_t index) = 0;
    virtual void closePart(std::int32_t index);
    // Closes every part and returns the storage to closed.
    virtual void closeAll();
    virtual void flush() {}
    virtual std::int64_t getTotalSize();

    // Two limits that are stored and given back only.
    virtual std::int64_t getFirstLimit() const { return m_firstLimit; }
    virtual void setFirstLimit(std::int64_t limit) { m_firstLimit = limit; }
    // The size every part may reach in a writable mode.
    virtual std::int64_t getPartSizeLimit() const { return m_partSizeLimit; }
    virtual void setPartSizeLimit(std::int64_t limit) { m_partSizeLimit = limit; }
    virtual std::int64_t getThirdLimit() const { return m_thirdLimit; }
    virtual void setThirdLimit(std::int64_t limit) { m_thirdLimit = limit; }

    // The part that holds `offset` and the offset of its first byte.
    virtual bool locate(std::int64_t offset, std::int64_t& partIndex, std::int64_t& partStart) = 0;
    // The part-size limit in a writable mode, else the part's size.
    virtual std::int64_t getMaxPartSize(std::int32_t index);
    // 0 for a part that is not open.
    virtual std::int64_t getPartSize(std::int32_t index);
    // The sum of the sizes of the parts before `index`.
    virtual std::int64_t getPartOffset(std::int32_t index);

    // Makes part `index` current at its first byte, opening it when needed (in a writable mode also
    // past the end of the list).
    bool selectPart(std::int32_t index);

    std::int32_t getCurrentPart() const { return m_currentPart; }
    std::int64_t getCurrentPartStart() const { return m_currentPartStart; }
    std::size_t getPartCount() const { return m_parts.size(); }
    PartStorage* getPart(std::int32_t index) const;

protected:
    bool partIsReady(std::int32_t index) const;
    // Puts the current part and the storage in the failed state that read, write and seek share.
    void loseCurrentPart();

    std::vector<std::unique_ptr<PartStorage>> m_parts;
    std::int64_t m_firstLimit = noLimit;
    std::int64_t m_thirdLimit = noLimit;
    std::int64_t m_partSizeLimit = noLimit;
    std::int64_t m_currentPartStart = 0;
    std::int32_t m_currentPart = -1;
    bool m_sizesDirty = false;
};

extern template class MultiPartStorage<FileStorage>;

}  // namespace VT::GP
