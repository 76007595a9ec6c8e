#pragma once
// Writes 8-bit PNG files (RGB or RGBA) with no chunk that could vary between runs (no time, no text),
// so the same pixels always give the same bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace assets {

// `pixels` holds rows top-down, `channels` (3 or 4) bytes a pixel.
std::vector<std::uint8_t> encodePng(int width, int height, int channels,
                                    std::span<const std::uint8_t> pixels);
// False with a message on standard error when the file cannot be written.
bool writeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace assets
