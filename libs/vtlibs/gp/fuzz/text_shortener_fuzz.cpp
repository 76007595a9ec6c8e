// Texts to shorten are labels, file names and device strings: every strategy ends, invalid UTF-8
// throws only std::out_of_range, and the cutting strategies give a text that fits.
#include "vt/gp/TextShortener.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// 10 pixels for each character, a character being a lead byte and the bytes its top bits claim,
// cut at the text's end.
std::size_t nextCharacter(const char* text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::size_t i = at + 1;
    while (i < at + n && text[i])
        ++i;
    return i;
}

std::int32_t measure(const char* text)
{
    std::int32_t w = 0;
    for (std::size_t i = 0; text[i]; i = nextCharacter(text, i))
        w += 10;
    return w;
}

std::size_t fit(const char* text, std::int32_t width)
{
    std::size_t bytes = 0;
    for (std::int32_t w = 10; text[bytes] && w <= width; w += 10)
        bytes = nextCharacter(text, bytes);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::int32_t mode = data[0] % 14;
    const std::int32_t width = static_cast<std::int8_t>(data[1]) * 4;
    const std::size_t ellipsisLength = std::min<std::size_t>(data[2] % 4, size - 3);
    const std::size_t findLength = std::min<std::size_t>(data[3] % 4, size - 3 - ellipsisLength);
    const char* bytes = reinterpret_cast<const char*>(data);
    std::string ellipsis(bytes + 3, ellipsisLength);
    std::string find(bytes + 3 + ellipsisLength, findLength);
    std::string text(bytes + 3 + ellipsisLength + findLength, size - 3 - ellipsisLength - findLength);
    // The functions read NUL-terminated texts; the fuzzer's texts hold none.
    for (std::string* s : {&ellipsis, &find, &text})
        std::replace(s->begin(), s->end(), '\0', ' ');

    VT::GP::TextShortener s;
    s.setMode(mode);
    s.setEllipsis(ellipsis);
    s.setReplacement(find, text.substr(0, 2));
    std::string result;
    try {
        result = s.shorten(text, measure, fit, width);
    } catch (const std::out_of_range&) {
        return 0;
    }
    if (measure(text.c_str()) <= width || mode == 0 || mode > 11) {
        if (result != text)
            std::abort();
    } else if (measure(result.c_str()) > std::max(width, 0)) {
        std::abort();
    }
    return 0;
}
