#include "vt/uia/PictureLoader.h"

#include "vt/gp/Storage.h"
#include "vt/gp/Stream.h"

namespace VT::UIA {

// The format is not named: each loader in turn reads from the same start.
bool loadFromStream(Picture& picture, GP::Stream& stream, bool detectTransparency)
{
    GP::IStorage* storage = stream.getStorage();
    const std::int64_t start = storage != nullptr ? storage->tell() : -1;
    auto rewind = [&] {
        if (storage != nullptr)
            storage->seek(start, GP::IStorage::originBegin);
    };
    if (loadPng(picture, stream, detectTransparency))
        return true;
    rewind();
    if (loadJpeg(picture, stream, detectTransparency))
        return true;
    rewind();
    return loadTga(picture, stream, detectTransparency);
}

}  // namespace VT::UIA
