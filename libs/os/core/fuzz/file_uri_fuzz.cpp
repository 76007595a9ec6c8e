// URI lists come from other programs of the desktop: any bytes must split into lines, and every
// line either names a local path or is refused, never reading beyond the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os/core/FileUri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& uri : os::parseUriList(text)) {
        if (const auto path = os::pathFromFileUri(uri)) {
            if (path->empty() || path->front() != '/' || path->find('\0') != std::string::npos)
                __builtin_trap();
            if (os::pathFromFileUri(os::fileUriFromPath(*path)) != path)
                __builtin_trap();
        }
    }
    return 0;
}
