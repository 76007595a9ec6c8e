// Truevision TGA files of true-colour pixels, uncompressed or run-length.
#include <cstring>

#include "vt/gp/Stream.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"

namespace VT::UIA {
namespace {

struct TgaHeader {
    std::uint8_t idLength;
    std::uint8_t colourMapType;
    std::uint8_t imageType;
    std::uint16_t colourMapLength;
    std::uint8_t colourMapEntryBits;
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t depth;
    std::uint8_t descriptor;
};

constexpr std::uint8_t typeTrueColour = 2;
constexpr std::uint8_t typeRunLength = 10;
constexpr std::uint8_t topDown = 0x20;

bool readHeader(GP::Stream& stream, TgaHeader& h)
{
    std::uint8_t b[18];
    if (stream.readBytes(b, sizeof b) != sizeof b)
        return false;
    const bool little = stream.getByteOrder() == GP::Stream::littleEndian;
    auto u16 = [&](int at) {
        return static_cast<std::uint16_t>(little ? b[at] | (b[at + 1] << 8) : (b[at] << 8) | b[at + 1]);
    };
    h = TgaHeader{b[0], b[1], b[2], u16(5), b[7], u16(12), u16(14), b[16], b[17]};
    return true;
}

bool skip(GP::Stream& stream, std::uint32_t count)
{
    std::uint8_t scratch[1024];
    while (count > 0) {
        const std::uint32_t n = count < sizeof scratch ? count : sizeof scratch;
        if (stream.readBytes(scratch, n) != n)
            return false;
        count -= n;
    }
    return true;
}

// Turns the stored form of one pixel (in the stream's byte order) into 0xAARRGGBB.
struct PixelFormat {
    int bytes;
    bool little;
    bool* transparent;  // null: not detecting

    std::uint32_t operator()(const std::uint8_t* p) const
    {
        switch (bytes) {
        case 2: {
            const std::uint32_t v = little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
            if (v == 0) {
                if (transparent != nullptr)
                    *transparent = true;
                return 0;
            }
            return 0xFF000000u | (((v >> 10) & 31) << 19) | (((v >> 5) & 31) << 11) | ((v & 31) << 3);
        }
        case 3:
            return 0xFF000000u | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
        default: {
            const std::uint32_t v = little ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                                 (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24)
                                           : (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                                 (std::uint32_t{p[2]} << 8) | p[3];
            if (transparent != nullptr && (v >> 24) != 0xFF)
                *transparent = true;
            return v;
        }
        }
    }
};

// The packed pixels are read into the top of the pixel buffer and unpacked from the first pixel
// on, which never overwrites a stored pixel before it is unpacked.
bool readUncompressed(GP::Stream& stream, std::uint32_t* pixels, std::size_t n, const PixelFormat& format)
{
    const std::size_t packed = n * static_cast<std::size_t>(format.bytes);
    auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
    std::uint8_t* in = bytes + n * 4 - packed;
    if (stream.readBytes(in, static_cast<std::uint32_t>(packed)) != packed)
        return false;
    for (std::size_t i = 0; i < n; ++i, in += format.bytes)
        pixels[i] = format(in);
    return true;
}

// Packets of a header byte h: below 0x80, h + 1 stored pixels follow; else one pixel for h - 127
// positions. A packet that runs past the picture's end is cut there.
bool readRunLength(GP::Stream& stream, std::uint32_t* pixels, std::size_t n, const PixelFormat& format)
{
    std::uint8_t packet[128 * 4];
    std::size_t filled = 0;
    while (filled < n) {
        std::uint8_t h;
        if (stream.readBytes(&h, 1) != 1)
            return false;
        const std::size_t count = h < 0x80 ? h + 1u : h - 127u;
        const std::size_t take = count < n - filled ? count : n - filled;
        if (h < 0x80) {
            const auto size = static_cast<std::uint32_t>(count * format.bytes);
            if (stream.readBytes(packet, size) != size)
                return false;
            for (std::size_t i = 0; i < take; ++i)
                pixels[filled + i] = format(packet + i * format.bytes);
        } else {
            const auto size = static_cast<std::uint32_t>(format.bytes);
            if (stream.readBytes(packet, size) != size)
                return false;
            const std::uint32_t v = format(packet);
            for (std::size_t i = 0; i < take; ++i)
                pixels[filled + i] = v;
        }
        filled += take;
    }
    return true;
}

}  // namespace

bool loadTga(Picture& picture, GP::Stream& stream, bool detectTransparency)
{
    TgaHeader h;
    if (!readHeader(stream, h))
        return false;
    if (h.imageType != typeTrueColour && h.imageType != typeRunLength)
        return false;
    if (h.depth != 16 && h.depth != 24 && h.depth != 32)
        return false;
    if (!skip(stream, h.idLength))
        return false;
    if (h.colourMapType == 1 &&
        !skip(stream, std::uint32_t{h.colourMapLength} * ((h.colourMapEntryBits + 7u) / 8u)))
        return false;
    // A side of 0 is an empty picture, which holds no pixel data.
    if (std::int64_t{h.width} * h.height > maxLoadedPixels)
        return false;
    if (!picture.resize(h.width, h.height, true))
        return false;

    bool transparent = false;
    const PixelFormat format{h.depth / 8, stream.getByteOrder() == GP::Stream::littleEndian,
                             detectTransparency ? &transparent : nullptr};
    const std::size_t n = static_cast<std::size_t>(h.width) * h.height;
    const bool ok = h.imageType == typeRunLength ? readRunLength(stream, picture.getPixels(), n, format)
                                                 : readUncompressed(stream, picture.getPixels(), n, format);
    if (!ok)
        return false;
    if (detectTransparency)
        picture.setHasTransparency(transparent);
    if ((h.descriptor & topDown) == 0 && n > 0)
        picture.flipVertical();
    return true;
}

}  // namespace VT::UIA
