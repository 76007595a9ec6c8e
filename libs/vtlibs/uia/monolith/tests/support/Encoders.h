#pragma once
// Writes the small PNG and JPEG files the loader tests read, with libpng's and libjpeg's own
// encoders, and the ICC profiles that JPEG files carry, with Little CMS.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace VT::UIA::test {

struct PngImage {
    int width = 0;
    int height = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows;  // the samples as the file stores them, rows packed, 16 bits big-endian
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<std::uint8_t> paletteAlpha;                   // tRNS of a palette image
    std::optional<std::array<std::uint16_t, 3>> transparent;  // tRNS of a grey (first value) or RGB image
    std::size_t idatSize = 0;  // bytes of image data a chunk at most; 0: libpng's choice
    std::string comment;       // a tEXt chunk "Comment" ahead of the image data when not empty
};
std::vector<std::uint8_t> encodePng(const PngImage& image);

struct JpegImage {
    int width = 0;
    int height = 0;
    J_COLOR_SPACE input = JCS_RGB;   // the samples' space: JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    J_COLOR_SPACE stored = JCS_RGB;  // the file's: JCS_GRAYSCALE, JCS_YCbCr, JCS_RGB, JCS_CMYK, JCS_YCCK
    bool adobeMarker = false;
    std::vector<std::uint8_t> samples;            // interleaved, rows packed
    std::vector<std::vector<std::uint8_t>> app2;  // APP2 marker payloads, written in this order
};
std::vector<std::uint8_t> encodeJpeg(const JpegImage& image);

// An APP2 payload holding one chunk of an ICC profile.
std::vector<std::uint8_t> iccMarker(int sequence, int count, const std::vector<std::uint8_t>& bytes);
// The profile split into `count` chunks, in order.
std::vector<std::vector<std::uint8_t>> iccMarkers(const std::vector<std::uint8_t>& profile, int count);

// RGB with sRGB's primaries and a linear tone curve: a stored 128 is 50 % light, sRGB's 188.
std::vector<std::uint8_t> linearRgbProfile();
// CMYK whose colour is grey of lightness 100 % less black: cyan, magenta and yellow do nothing.
std::vector<std::uint8_t> blackOnlyCmykProfile();

}  // namespace VT::UIA::test
