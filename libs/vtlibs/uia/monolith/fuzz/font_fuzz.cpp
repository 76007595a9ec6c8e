// Fonts come from the skin folder too: any bytes as a font file give a font with or without a face,
// and measuring and drawing with it stays inside the picture, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vt/gp/MemoryStorage.h"
#include "vt/gp/Stream.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte: the pixel size (1 to 64) and hinting; the second: a scale to switch to.
    VT::UIA::FontDescription description;
    description.name = "fuzz.ttf";
    description.size = 1 + (data[0] & 63);
    if ((data[0] & 0x40) != 0)
        description.styleFlags |= VT::UIA::FontDescription::styleHinting;
    if ((data[0] & 0x80) != 0)
        description.styleFlags |= VT::UIA::FontDescription::styleUnderline;
    // A library of its own, so that every input is a new font file.
    VT::UIA::FreeTypeLibrary library;
    description.library = &library;
    VT::GP::MemoryStorage storage;
    storage.openOnMemory(static_cast<const void*>(data + 2), static_cast<std::uint32_t>(size - 2));
    VT::GP::Stream stream(&storage);
    VT::UIA::Font font(stream, description);

    VT::UIA::Picture picture;
    if (!picture.resize(64, 32, true))
        return 0;
    picture.fill(0xFF000000u);
    const char text[] = "Ag?\xC3\xA9\xE2\x80\xA6\xF0\x9D\x94\xB8\n\xEF\xBF\xBD|";
    for (float scale : {1.0f, 1.0f + (data[1] & 7) * 0.25f}) {
        font.setScale(scale);
        if (font.getTextWidth(text) < 0 && font.getSizedFace() == nullptr)
            std::abort();
        font.getFittingLength(text, 20, VT::UIA::Font::fitNearest);
        font.drawText(picture, VT::GP::Rect{-8, -4, 70, 40}, text, -1, 0xC0FFFFFFu, 0, 1);
    }
    return 0;
}
