// PNG files through libpng's progressive-free reader, fed from a stream.
#include <png.h>

#include <cstring>
#include <vector>

#include "LoaderLimits.h"
#include "vt/gp/Stream.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {
namespace {

// libpng may ask for more than the stream still holds: a short read is an error of the file, never
// bytes handed over that were not read. Runs inside libpng, so it holds no object with a destructor.
void readFromStream(png_structp png, png_bytep out, png_size_t length)
{
    auto* stream = static_cast<GP::Stream*>(png_get_io_ptr(png));
    if (length > 0xFFFFFFFFu || stream->readBytes(out, static_cast<std::uint32_t>(length)) != length)
        png_error(png, "file truncated");
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void onWarning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

bool anyAlphaBelowOpaque(const Picture& picture)
{
    const std::uint32_t* p = picture.getPixels();
    const std::size_t n = static_cast<std::size_t>(picture.getWidth()) * picture.getHeight();
    for (std::size_t i = 0; i < n; ++i) {
        if ((p[i] >> 24) != 0xFF)
            return true;
    }
    return false;
}

// Everything libpng can long-jump out of runs here: its locals are plain values, and the objects
// with destructors (the row table, the reader) live in the caller's frame, which the jump does not
// leave.
bool decode(png_structp png, png_infop info, GP::Stream& stream, Picture& picture,
            std::vector<png_bytep>& rows, int& colourType)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &stream, readFromStream);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int interlace = 0;
    if (png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr) == 0)
        return false;
    if (!DETAIL::pictureSizeAllowed(width, height))
        return false;

    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
        png_set_expand(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_expand(png);
        png_set_bgr(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        break;
    default:
        return false;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The transformations above give four bytes a pixel for every valid file; libpng is never
    // handed rows of another length.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4)
        return false;

    if (!picture.resize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), true))
        return false;
    rows.resize(height);
    auto* pixels = reinterpret_cast<png_bytep>(picture.getPixels());
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = pixels + static_cast<std::size_t>(i) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool loadPng(Picture& picture, GP::Stream& stream, bool detectTransparency)
{
    PngReader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (reader.png == nullptr)
        return false;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr)
        return false;
    std::vector<png_bytep> rows;
    int colourType = -1;
    if (!decode(reader.png, reader.info, stream, picture, rows, colourType))
        return false;
    const bool alphaType = colourType == PNG_COLOR_TYPE_PALETTE || colourType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                           colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    picture.setHasTransparency(detectTransparency && alphaType && anyAlphaBelowOpaque(picture));
    return true;
}

}  // namespace VT::UIA
