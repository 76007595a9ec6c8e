// PNG files come from the skin folder, which anyone can edit: any bytes end in a picture of the
// size the file claims within the limit, or a failed load, never a crash, a hang or a huge
// allocation.
#include <cstdint>
#include <cstdlib>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VT::GP::MemoryStorage storage;
    storage.openOnMemory(static_cast<const void*>(data), static_cast<std::uint32_t>(size));
    VT::GP::Stream stream(&storage, VT::GP::Stream::littleEndian);
    VT::UIA::Picture picture;
    if (!VT::UIA::loadPng(picture, stream, true))
        return 0;
    const std::int64_t pixels = std::int64_t{picture.getWidth()} * picture.getHeight();
    if (pixels <= 0 || pixels > VT::UIA::maxLoadedPixels || picture.getPixels() == nullptr)
        std::abort();
    return 0;
}
