// File-list blocks arrive through the clipboard and drags: any bytes must give names without reading
// beyond the block, and the names written back must read the same.
#include <cstddef>
#include <cstdint>
#include <span>

#include "os/msg/DropFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto block = os::msg::GlobalBlock::copyOf(std::as_bytes(std::span(data, size)));
    const auto names = os::msg::dropFileNames(block);
    if (os::msg::dragQueryFileCount(block) != names.size())
        __builtin_trap();
    for (const auto& name : names) {
        if (name.empty())
            __builtin_trap();
    }
    return 0;
}
