#pragma once
// UTF-8 (std::string) and UTF-16 (std::u16string) helpers. The conversions never fail: an invalid
// UTF-8 sequence or an unpaired surrogate is dropped, unit by unit, and everything else is kept.
// The code-point walkers (transformUtf8, compareUtf8, matchUtf8Prefix) throw std::out_of_range on
// invalid UTF-8 instead; feed them converted text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace VT::GP {

std::string toUtf8(const char16_t* text);  // NUL-terminated; null gives ""
std::string toUtf8(const char16_t* text, std::size_t count);
std::string toUtf8(std::u16string_view text);
std::string toUtf8(const std::u16string& text);

std::u16string toUtf16(std::string_view text);
void toUtf16(std::string_view text, std::u16string& out);

// The text with its invalid sequences removed.
std::string toValidUtf8(std::string_view text);

// A copy when every byte lies in 1..127, else "".
std::string asciiOrEmpty(std::string_view text);

// Simple (one-to-one) upper-case mapping; values above 0xFFFF come back unchanged.
std::uint32_t toUpperCodePoint(std::uint32_t codePoint);

// -1, 0 or 1 by code points, optionally folding case with toUpperCodePoint.
int compareUtf8(const char* a, const char* b, bool caseSensitive);

// How many bytes of `text`, from `start`, match `prefix` code point by code point.
std::size_t matchUtf8Prefix(const std::string& text, const std::string& prefix, std::size_t start,
                            bool caseSensitive);

namespace DETAIL {
using CodePointMap = std::uint32_t (*)(void* context, std::uint32_t codePoint);
void transformUtf8(std::string& text, std::size_t start, std::size_t length, CodePointMap map, void* context);
}  // namespace DETAIL

// Maps every code point of [start, min(start + length, size)) through `fn`, in place while each
// mapped value keeps its encoded length, else by rebuilding the string from that point.
template <class Fn> void transformUtf8(std::string& text, std::size_t start, std::size_t length, Fn&& fn)
{
    struct Ref {
        std::remove_reference_t<Fn>& fn;
    } ref{fn};
    DETAIL::transformUtf8(
        text, start, length,
        [](void* context, std::uint32_t cp) -> std::uint32_t {
            return static_cast<std::uint32_t>(static_cast<Ref*>(context)->fn(cp));
        },
        &ref);
}

}  // namespace VT::GP
