#pragma once
// The description a font is made from (a file or family name, or a resource id; a size; style
// flags), as the font cache keys it.
#include <tuple>

#include "vt/uia/FontDescription.h"

namespace VT::VWL {

using FontDescription = UIA::FontDescription;

// Resource id, then size, then style flags, then name byte by byte; the library is not part of it.
struct FontDescriptionLess {
    bool operator()(const FontDescription& a, const FontDescription& b) const
    {
        return std::tie(a.resourceId, a.size, a.styleFlags, a.name) <
               std::tie(b.resourceId, b.size, b.styleFlags, b.name);
    }
};

// Where a stylesheet names no font: resource 1 at size 12, no flags.
inline FontDescription defaultFontDescription()
{
    FontDescription d;
    d.resourceId = 1;
    d.size = 12;
    return d;
}

}  // namespace VT::VWL
