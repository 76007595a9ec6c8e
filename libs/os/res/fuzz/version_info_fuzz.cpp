// The version-block reader over any bytes: it must never read outside them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "os/res/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> block(data, size);
    (void)os::res::queryVersionText(block, "\\StringFileInfo\\000004b0\\FileVersion");
    (void)os::res::queryVersionText(block, "\\VarFileInfo\\Translation");
    (void)os::res::queryVersionText(block, "\\");
    return 0;
}
