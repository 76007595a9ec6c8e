#include "vt/gp/Utf.h"

#include <cstdio>
#include <stdexcept>

#include "os/core/UpperCase.h"

namespace VT::GP {
namespace {

constexpr std::uint32_t invalid = 0xFFFFFFFFu;

// Standard UTF-8: shortest form, no surrogates, nothing above 0x10FFFF. On a bad sequence only its
// first byte is consumed, so whatever follows is looked at afresh: a valid character right after a
// broken one survives.
std::uint32_t decodeStrict(const unsigned char* p, std::size_t avail, std::size_t& used)
{
    used = 1;
    unsigned char b0 = p[0];
    if (b0 < 0x80)
        return b0;
    std::size_t len;
    std::uint32_t cp;
    std::uint32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return invalid;
    }
    if (avail < len)
        return invalid;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return invalid;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return invalid;
    used = len;
    return cp;
}

// Calls fn(codePoint, offset, length) for each valid sequence of `text`, skipping the bad bytes.
template <class Fn> void forEachValidSequence(std::string_view text, Fn&& fn)
{
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        std::size_t used;
        std::uint32_t c = decodeStrict(p + i, n - i, used);
        if (c != invalid)
            fn(c, i, used);
        i += used;
    }
}

// Writes the UTF-8 form of `c` (at most 0x1FFFFF) to `out`; answers its length.
std::size_t encodeUtf8(std::uint32_t c, char* out)
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, std::uint32_t c)
{
    char buf[4];
    out.append(buf, encodeUtf8(c, buf));
}

[[noreturn]] void throwInvalidSequence()
{
    throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
}

[[noreturn]] void throwInvalidCodePoint(std::uint32_t c)
{
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "Invalid UTF-32 code point U+%#x encountered while trying to encode UTF-16 sequence", c);
    throw std::out_of_range(buf);
}

// Encoded length of a code point to be written; above 0x10FFFF it cannot be written.
std::size_t encodedLength(std::uint32_t c)
{
    if (c > 0x10FFFF)
        throwInvalidCodePoint(c);
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The walkers' decoding: the sequence length is the count of leading one bits (capped at 4), each
// following byte must be 10xxxxxx, the value is masked to its length's width, then checked for
// range, surrogates and overlong forms. `end` bounds the read; a sequence cut by it is invalid.
std::uint32_t decodeChecked(const unsigned char* p, const unsigned char* end, std::size_t& used)
{
    unsigned char b0 = *p;
    std::size_t len = 0;
    for (unsigned char m = 0x80; len < 4 && (b0 & m); m >>= 1)
        ++len;
    if (len == 0) {
        used = 1;
        return b0;
    }
    if (len == 1)
        throwInvalidSequence();
    if (static_cast<std::size_t>(end - p) < len)
        throwInvalidSequence();
    std::uint32_t v = b0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            throwInvalidSequence();
        v = (v << 6) + (p[i] & 0x3Fu);
    }
    static constexpr std::uint32_t masks[] = {0x7Fu, 0x7FFu, 0xFFFFu, 0x1FFFFFu};
    static constexpr std::uint32_t minimum[] = {0, 0x80u, 0x800u, 0x10000u};
    v &= masks[len - 1];
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || v < minimum[len - 1])
        throwInvalidSequence();
    used = len;
    return v;
}

// A NUL-terminated text's next code point; 0 at its end (without moving on).
std::uint32_t nextOfTerminated(const unsigned char*& p)
{
    if (*p == 0)
        return 0;
    // The terminating NUL is never a continuation byte, so the walk stops at it.
    std::size_t len = 0;
    while (len < 4 && p[len] != 0)
        ++len;
    std::size_t used;
    std::uint32_t v = decodeChecked(p, p + len, used);
    p += used;
    return v;
}

}  // namespace

std::string toUtf8(const char16_t* text)
{
    if (!text)
        return {};
    return toUtf8(std::u16string_view(text));
}

std::string toUtf8(const char16_t* text, std::size_t count)
{
    if (!text)
        return {};
    return toUtf8(std::u16string_view(text, count));
}

std::string toUtf8(const std::u16string& text) { return toUtf8(std::u16string_view(text)); }

std::string toUtf8(std::u16string_view in)
{
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Only a high surrogate directly followed by a low one is a pair; a lone unit of
            // either kind is dropped and the unit after it is converted on its own.
            if (c > 0xDBFF || i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF)
                continue;
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

void toUtf16(std::string_view text, std::u16string& out)
{
    out.clear();
    out.reserve(text.size());
    forEachValidSequence(text, [&out](std::uint32_t c, std::size_t, std::size_t) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    });
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    toUtf16(text, out);
    return out;
}

std::string toValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachValidSequence(text, [&out, text](std::uint32_t, std::size_t offset, std::size_t used) {
        out.append(text.data() + offset, used);
    });
    return out;
}

std::string asciiOrEmpty(std::string_view text)
{
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        if (b == 0 || b >= 0x80)
            return {};
    }
    return std::string(text);
}

std::uint32_t toUpperCodePoint(std::uint32_t codePoint) { return os::toUpperCase(codePoint); }

int compareUtf8(const char* a, const char* b, bool caseSensitive)
{
    auto pa = reinterpret_cast<const unsigned char*>(a ? a : "");
    auto pb = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;;) {
        std::uint32_t ca = nextOfTerminated(pa);
        std::uint32_t cb = nextOfTerminated(pb);
        if (ca == 0)
            return cb == 0 ? 0 : -1;
        if (cb == 0)
            return 1;
        if (ca == cb)
            continue;
        if (!caseSensitive) {
            ca = toUpperCodePoint(ca);
            cb = toUpperCodePoint(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

std::size_t matchUtf8Prefix(const std::string& text, const std::string& prefix, std::size_t start,
                            bool caseSensitive)
{
    if (start >= text.size())
        return 0;
    auto t = reinterpret_cast<const unsigned char*>(text.data());
    auto tEnd = t + text.size();
    auto p = reinterpret_cast<const unsigned char*>(prefix.data());
    auto pEnd = p + prefix.size();
    const unsigned char* tp = t + start;
    while (tp < tEnd && p < pEnd) {
        std::size_t tUsed, pUsed;
        std::uint32_t ct = decodeChecked(tp, tEnd, tUsed);
        std::uint32_t cp = decodeChecked(p, pEnd, pUsed);
        if (ct != cp && (caseSensitive || toUpperCodePoint(ct) != toUpperCodePoint(cp)))
            break;
        tp += tUsed;
        p += pUsed;
    }
    return static_cast<std::size_t>(tp - (t + start));
}

namespace DETAIL {

void transformUtf8(std::string& text, std::size_t start, std::size_t length, CodePointMap map, void* context)
{
    if (start >= text.size())
        return;
    std::size_t end = length >= text.size() - start ? text.size() : start + length;
    auto base = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = start;
    while (pos < end) {
        std::size_t used;
        std::uint32_t cp = decodeChecked(base + pos, base + end, used);
        std::uint32_t mapped = map(context, cp);
        if (encodedLength(mapped) == used) {
            encodeUtf8(mapped, text.data() + pos);
            pos += used;
            continue;
        }
        // The encoded length changes: rebuild from here on.
        std::string rebuilt;
        rebuilt.reserve(text.size() + 8);
        rebuilt.append(text, 0, pos);
        appendUtf8(rebuilt, mapped);
        pos += used;
        while (pos < end) {
            std::uint32_t c = decodeChecked(base + pos, base + end, used);
            std::uint32_t m = map(context, c);
            encodedLength(m);
            appendUtf8(rebuilt, m);
            pos += used;
        }
        rebuilt.append(text, end, std::string::npos);
        text.swap(rebuilt);
        return;
    }
}

}  // namespace DETAIL
}  // namespace VT::GP
