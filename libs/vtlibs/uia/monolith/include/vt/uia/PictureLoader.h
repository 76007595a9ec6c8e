#pragma once
// Fills a picture from a PNG, JPEG or TGA file read through a stream, in the picture format (bytes
// blue, green, red, alpha; straight alpha; rows top-down). A failed load returns false and may
// leave the picture resized and partly written: discard it. Pictures of more than maxLoadedPixels
// pixels are refused before anything is allocated for them; so are truncated files.
// detectTransparency asks for the picture's has-transparency flag to be set from the pixels.
#include <cstdint>

namespace VT::GP {
class Stream;
}

namespace VT::UIA {

class Picture;

// 8192 x 8192: far beyond any picture of a window, far below what would exhaust memory.
inline constexpr std::int64_t maxLoadedPixels = std::int64_t{1} << 26;

// PNG, then JPEG, then TGA, each from the stream's position at the call.
bool loadFromStream(Picture& picture, GP::Stream& stream, bool detectTransparency);

bool loadPng(Picture& picture, GP::Stream& stream, bool detectTransparency);
// Greyscale, YCbCr, RGB, CMYK and YCCK; RGB, CMYK and YCCK with an embedded ICC profile are
// converted to sRGB.
bool loadJpeg(Picture& picture, GP::Stream& stream, bool detectTransparency);
// True colour, uncompressed or run-length, of 16, 24 or 32 bits per pixel; a side of 0 is an empty
// picture.
bool loadTga(Picture& picture, GP::Stream& stream, bool detectTransparency);

}  // namespace VT::UIA
