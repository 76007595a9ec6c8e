#pragma once
// What a font is made from: a font file's name or a resource id, a pixel size and style flags. The
// widget library keys its font cache by it.
#include <cstdint>
#include <string>

namespace VT::UIA {

class FreeTypeLibrary;

struct FontDescription {
    enum eStyle : std::uint32_t {
        styleBold = 1,    // not kept: the font file alone decides the look
        styleItalic = 2,  // not kept either
        styleUnderline = 4,
        styleFamilyName = 8,  // the name is a family name, not a file name
        styleHinting = 16,
    };

    std::string name;             // empty when the font is chosen by resource id
    std::int32_t resourceId = 0;  // 0: not by resource id
    std::int32_t size = 0;        // pixel height at drawing scale 1.0
    std::uint32_t styleFlags = 0;
    FreeTypeLibrary* library = nullptr;  // null: FreeTypeLibrary::instance(); not part of the key
};

}  // namespace VT::UIA
