#pragma once
// An icon file, as an ICON resource carries it: a directory of images of several sizes, each a
// device-independent bitmap with its transparency mask, or a PNG file.
#include <cstdint>
#include <span>
#include <vector>

namespace os::res {

struct IconFileImage {
    int width = 0;
    int height = 0;
    // A bitmap entry decoded: 0xAARRGGBB, rows top-down, straight alpha. Empty for a PNG entry.
    std::vector<std::uint32_t> pixels;
    // A PNG entry: its bytes inside the file, for a picture decoder (width and height as the
    // directory gives them). Empty for a bitmap entry.
    std::span<const std::uint8_t> png;
};

// Larger entries are left out.
inline constexpr int maxIconSide = 1024;

// The images in directory order. Empty for bytes that are not an icon file; an entry that is cut
// short, points outside the file, or has a bitmap layout this reader does not know is left out.
// Nothing is read outside `file`.
std::vector<IconFileImage> readIconFile(std::span<const std::uint8_t> file);

}  // namespace os::res
