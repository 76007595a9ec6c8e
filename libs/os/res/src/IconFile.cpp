// Icon files: the directory, and the bitmap entries (1, 4, 8, 24 and 32 bits per pixel, rows
// bottom-up, an XOR image followed by a 1-bit AND mask, each row padded to four bytes).
#include "os/res/IconFile.h"

#include <array>
#include <cstring>
#include <optional>

namespace os::res {
namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Bytes of one row of `width` pixels at `bits` per pixel, padded to four bytes.
std::size_t stride(std::size_t width, std::size_t bits) { return ((width * bits + 31) / 32) * 4; }

std::optional<IconFileImage> readBitmap(std::span<const std::uint8_t> data)
{
    if (data.size() < 40) {
        return std::nullopt;
    }
    const std::uint32_t headerSize = u32(data.data());
    const auto width = static_cast<std::int32_t>(u32(data.data() + 4));
    // The height counts the XOR image and the mask.
    const auto doubled = static_cast<std::int32_t>(u32(data.data() + 8));
    const std::uint16_t bits = u16(data.data() + 14);
    const std::uint32_t compression = u32(data.data() + 16);
    const std::uint32_t used = u32(data.data() + 32);
    if (headerSize < 40 || headerSize > data.size() || width <= 0 || width > maxIconSide || doubled <= 0 ||
        doubled % 2 != 0 || doubled / 2 > maxIconSide || compression != 0) {
        return std::nullopt;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        return std::nullopt;
    }
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(doubled / 2);
    const std::size_t colours = bits <= 8 ? (used != 0 ? used : (std::size_t{1} << bits)) : 0;
    if (bits <= 8 && colours > (std::size_t{1} << bits)) {
        return std::nullopt;
    }
    const std::size_t paletteAt = headerSize;
    const std::size_t xorAt = paletteAt + colours * 4;
    const std::size_t xorStride = stride(w, bits), andStride = stride(w, 1);
    const std::size_t andAt = xorAt + xorStride * h;
    // A 32-bit entry may leave its mask out; every other needs it whole.
    const bool hasMask = andAt + andStride * h <= data.size();
    if (andAt > data.size() || (!hasMask && bits != 32)) {
        return std::nullopt;
    }
    IconFileImage image;
    image.width = width;
    image.height = static_cast<int>(h);
    image.pixels.resize(w * h);
    bool anyAlpha = false;
    for (std::size_t row = 0; row < h; ++row) {
        const std::uint8_t* src = data.data() + xorAt + (h - 1 - row) * xorStride;
        std::uint32_t* dst = image.pixels.data() + row * w;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t p = 0;
            if (bits == 32) {
                p = u32(src + x * 4);
                anyAlpha = anyAlpha || (p >> 24) != 0;
            } else if (bits == 24) {
                p = 0xFF000000u | src[x * 3] | (src[x * 3 + 1] << 8) |
                    (static_cast<std::uint32_t>(src[x * 3 + 2]) << 16);
            } else {
                const std::size_t perByte = 8 / bits;
                const std::uint8_t byte = src[x / perByte];
                const unsigned shift = static_cast<unsigned>(8 - bits * (x % perByte + 1));
                const std::size_t index = (byte >> shift) & ((1u << bits) - 1);
                if (index >= colours) {
                    return std::nullopt;
                }
                p = 0xFF000000u | (u32(data.data() + paletteAt + index * 4) & 0xFFFFFF);
            }
            dst[x] = p;
        }
    }
    // Without alpha of its own the mask says which pixels are transparent (bit set: transparent).
    if (!anyAlpha || bits != 32) {
        for (std::size_t row = 0; row < h; ++row) {
            const std::uint8_t* mask = hasMask ? data.data() + andAt + (h - 1 - row) * andStride : nullptr;
            for (std::size_t x = 0; x < w; ++x) {
                std::uint32_t& p = image.pixels[row * w + x];
                const bool transparent = mask && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
                p = transparent ? 0u : (p | 0xFF000000u);
            }
        }
    }
    return image;
}

}  // namespace

std::vector<IconFileImage> readIconFile(std::span<const std::uint8_t> file)
{
    std::vector<IconFileImage> images;
    if (file.size() < 6 || u16(file.data()) != 0 || u16(file.data() + 2) != 1) {
        return images;
    }
    const std::size_t count = u16(file.data() + 4);
    if (6 + count * 16 > file.size()) {
        return images;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = file.data() + 6 + i * 16;
        const std::uint32_t size = u32(entry + 8);
        const std::uint32_t offset = u32(entry + 12);
        if (offset > file.size() || size > file.size() - offset || size < pngSignature.size()) {
            continue;
        }
        const std::span<const std::uint8_t> data = file.subspan(offset, size);
        if (std::memcmp(data.data(), pngSignature.data(), pngSignature.size()) == 0) {
            IconFileImage png;
            png.width = entry[0] == 0 ? 256 : entry[0];
            png.height = entry[1] == 0 ? 256 : entry[1];
            png.png = data;
            images.push_back(std::move(png));
        } else if (auto bitmap = readBitmap(data)) {
            images.push_back(std::move(*bitmap));
        }
    }
    return images;
}

}  // namespace os::res
