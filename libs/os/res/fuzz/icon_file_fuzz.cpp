// The icon-file reader over any bytes: it must never read outside them, and what it gives back
// must agree with itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "os/res/IconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    for (const os::res::IconFileImage& image : os::res::readIconFile(file)) {
        const bool png = !image.png.empty();
        if (png == !image.pixels.empty() || image.width <= 0 || image.height <= 0 ||
            (!png && image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) ||
            (png && (image.png.data() < data || image.png.data() + image.png.size() > data + size))) {
            std::abort();
        }
    }
    return 0;
}
