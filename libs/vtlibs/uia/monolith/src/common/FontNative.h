#pragma once
// The FreeType and HarfBuzz objects behind the font classes, kept out of the public headers.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "vt/uia/GlyphCache.h"

namespace VT::UIA {
namespace DETAIL {

// The FreeType library; released when the last source and face made with it are gone.
struct FTLibraryHandle {
    FT_Library library = nullptr;

    explicit FTLibraryHandle(FT_Library l) : library(l) {}
    ~FTLibraryHandle() { FT_Done_FreeType(library); }
    FTLibraryHandle(const FTLibraryHandle&) = delete;
    FTLibraryHandle& operator=(const FTLibraryHandle&) = delete;
};

struct FTRenderCache::Native {
    FT_Face face = nullptr;
    hb_font_t* hbFont = nullptr;

    Native() = default;
    ~Native()
    {
        if (hbFont != nullptr)
            hb_font_destroy(hbFont);
        if (face != nullptr)
            FT_Done_Face(face);
    }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
};

}  // namespace DETAIL
}  // namespace VT::UIA
