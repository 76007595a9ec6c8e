// Label texts come from device strings and skin files: any bytes as UTF-8 measure, fit, shorten and
// draw with a real font without throwing, and the results keep their promises.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vt/gp/TextShortener.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"

namespace {

VT::UIA::Font& fontOfSize(int index)
{
    // DejaVu Sans, carried by this program as TTFd 1, at three sizes.
    static VT::UIA::Font* fonts[3] = {};
    if (fonts[index] == nullptr) {
        VT::UIA::FontDescription d;
        d.resourceId = 1;
        d.size = 8 + 6 * index;
        if (index == 2)
            d.styleFlags = VT::UIA::FontDescription::styleUnderline;
        fonts[index] = new VT::UIA::Font(d);
    }
    return *fonts[index];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    VT::UIA::Font& font = fontOfSize(data[0] % 3);
    const std::uint32_t flags = (data[1] & 1 ? 0x1000u : 0) | (data[1] & 2 ? 0x1u : 0) |
                                (data[1] & 4 ? 0x100u : 0) | (data[1] & 8 ? 0x10u : 0);
    const std::int32_t spacing = static_cast<std::int8_t>(data[2]);
    const std::int32_t width = static_cast<std::int8_t>(data[3]) * 2;
    const std::int32_t mode = data[4] % 13;
    const std::int32_t fitMode = data[5] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);

    // Measuring reads NUL-terminated texts.
    const char* c = text.c_str();
    const std::size_t terminated = std::strlen(c);
    const std::size_t fitted = font.getFittingLength(c, width, fitMode);
    if (fitted > terminated)
        std::abort();
    if (fitMode == VT::UIA::Font::fitFloor &&
        font.getTextWidth(c, static_cast<std::ptrdiff_t>(fitted)) > width && width > 0)
        std::abort();
    font.getMaxLineWidth(text);
    font.getAlignmentOffset(c, flags, width);

    VT::GP::TextShortener shortener;
    shortener.setMode(mode);
    shortener.setEllipsis("\xE2\x80\xA6");
    const std::string shortened = font.elideText(shortener, text.substr(0, terminated), width);
    if ((mode == 1 || mode == 10 || mode == 11) && width >= font.getCharAdvance(0x2026) &&
        font.getTextWidth(shortened.c_str()) > width)
        std::abort();

    VT::UIA::Picture picture;
    if (!picture.resize(80, 40, true))
        return 0;
    picture.fill(0);
    const VT::GP::Rect rect{static_cast<std::int8_t>(data[2]) / 4, static_cast<std::int8_t>(data[3]) / 4, 70,
                            36};
    font.drawText(picture, rect, text.data(), static_cast<std::ptrdiff_t>(text.size()), 0xFF204060u, flags,
                  spacing);
    return 0;
}
