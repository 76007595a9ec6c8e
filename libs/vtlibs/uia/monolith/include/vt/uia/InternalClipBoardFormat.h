#pragma once
// The internal format: two values that mean something only inside this process (for a drag, the
// payload and the window it started from). Its block holds no address: it holds this process's
// tag and a handle into a process-local table that keeps the two values for as long as the block
// lives. Reading refuses a block that is too short, carries another process's tag, or names a
// handle the table no longer holds.
#include <cstdint>
#include <string>

#include "vt/uia/ClipBoardFormat.h"

namespace VT::UIA {

// "veltrano.application.internalclipboardformat.0x..." with the address of an object private to
// this module, so the name differs between programs and between loads.
const std::string& internalFormatName();
// The registered number of that name, computed once per process.
const std::uint16_t& internalFormatId();

class InternalClipBoardFormat : public RawDataClipBoardFormat {
public:
    // Tag and handle, eight bytes each, in the machine's byte order.
    static constexpr std::size_t blockSize = 16;

    InternalClipBoardFormat();
    InternalClipBoardFormat(std::uintptr_t first, std::uintptr_t second);

    bool setData(const void* data, std::size_t size) override;
    // The tag and the handle of the last block written (0 before any).
    void getData(void* destination) const override;
    std::size_t dataSize() const override { return blockSize; }
    // Each block gets a handle of its own, released with the block.
    os::msg::GlobalBlock write() override;

    void setValues(std::uintptr_t first, std::uintptr_t second);
    std::uintptr_t getFirst() const { return first_; }
    std::uintptr_t getSecond() const { return second_; }

    // This process's tag, drawn at random once.
    static std::uint64_t processTag();
    // How many blocks' values the table holds now.
    static std::size_t liveHandles();

private:
    std::uintptr_t first_ = 0;
    std::uintptr_t second_ = 0;
    std::uint64_t handle_ = 0;
};

}  // namespace VT::UIA
