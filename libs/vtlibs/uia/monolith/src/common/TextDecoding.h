#pragma once
// The text layer's UTF-8 reading: the foundation library's rules for valid sequences, and U+FFFD
// for each broken one (its lead byte and the continuation bytes that belong to it), so that a bad
// label text is drawn visibly instead of ending the paint.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace VT::UIA::DETAIL {

inline constexpr std::uint32_t replacementCharacter = 0xFFFD;

// The code point at p (p < end), moving p past it. A sequence cut by `end` is broken.
inline std::uint32_t decodeUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b0 = *p;
    if (b0 < 0x80) {
        ++p;
        return b0;
    }
    std::size_t len = 0;
    for (unsigned char m = 0x80; len < 4 && (b0 & m) != 0; m >>= 1)
        ++len;
    if (len == 1) {
        ++p;
        return replacementCharacter;
    }
    std::uint32_t v = b0;
    for (std::size_t i = 1; i < len; ++i) {
        if (p + i >= end || (p[i] & 0xC0) != 0x80) {
            p += i;
            return replacementCharacter;
        }
        v = (v << 6) + (p[i] & 0x3Fu);
    }
    p += len;
    static constexpr std::uint32_t masks[] = {0x7Fu, 0x7FFu, 0xFFFFu, 0x1FFFFFu};
    static constexpr std::uint32_t minimum[] = {0, 0x80u, 0x800u, 0x10000u};
    v &= masks[len - 1];
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || v < minimum[len - 1])
        return replacementCharacter;
    return v;
}

// The end of a text given by a byte length, or by its NUL for a negative length.
inline const unsigned char* textEnd(const char* text, std::ptrdiff_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (length >= 0)
        return p + length;
    return p + std::char_traits<char>::length(text);
}

// The text with every broken sequence replaced by U+FFFD, as decodeUtf8 reads it.
std::string withReplacements(std::string_view text);

}  // namespace VT::UIA::DETAIL
