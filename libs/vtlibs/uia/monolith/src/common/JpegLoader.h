#pragma once
// The JPEG loader's ICC profile reading, over the markers libjpeg has saved.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace VT::UIA {

// Joins the ICC profile that APP2 markers "ICC_PROFILE\0" carry in numbered chunks, in chunk
// order. False, and `out` empty, when there is none, when the chunks disagree on their count, or
// when one is missing, numbered 0 or beyond the count, or given twice.
bool readIccProfileFromMarkers(j_decompress_ptr decompressor, std::vector<std::uint8_t>& out);

}  // namespace VT::UIA
