#include "vt/uia/FreeTypeLibrary.h"

#include <functional>

#include "FontNative.h"

namespace VT::UIA {

std::size_t FontKeyHash::operator()(const FontKey& k) const noexcept
{
    if (k.resourceId != 0)
        return std::hash<std::uint32_t>()(k.resourceId);
    return std::hash<std::string>()(k.name) ^ 0x9E3779B97F4A7C15ull;
}

std::size_t RenderKeyHash::operator()(const RenderKey& k) const noexcept
{
    return std::hash<std::int32_t>()(k.pixelSize) * 2u + (k.hinting ? 1u : 0u);
}

FontSource::FontSource(std::shared_ptr<DETAIL::FTLibraryHandle> library, std::vector<std::uint8_t> bytes)
    : m_library(std::move(library)),
      m_bytes(std::move(bytes))
{
}

FontSource::~FontSource() = default;

std::shared_ptr<DETAIL::FTRenderCache> FontSource::getRenderCache(const RenderKey& key)
{
    auto found = m_faces.find(key);
    if (found != m_faces.end()) {
        if (auto live = found->second.lock())
            return live;
        m_faces.erase(found);
    }
    // FreeType takes sizes as unsigned values: a size below 1 would turn into a huge one.
    if (key.pixelSize < 1)
        return nullptr;

    auto native = std::make_unique<DETAIL::FTRenderCache::Native>();
    if (FT_New_Memory_Face(m_library->library, m_bytes.data(), static_cast<FT_Long>(m_bytes.size()), 0,
                           &native->face) != 0) {
        native->face = nullptr;
        return nullptr;
    }
    // Every metric is scaled by units per em: a face without them (most formats of bitmaps alone)
    // cannot be measured.
    if (native->face->units_per_EM == 0)
        return nullptr;
    if (FT_Select_Charmap(native->face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(native->face, 0, static_cast<FT_UInt>(key.pixelSize)) != 0)
        return nullptr;
    native->hbFont = hb_ft_font_create_referenced(native->face);

    auto face = std::make_shared<DETAIL::FTRenderCache>(std::move(native), shared_from_this(), key.pixelSize,
                                                        key.hinting);
    m_faces[key] = face;
    return face;
}

FreeTypeLibrary& FreeTypeLibrary::instance()
{
    static FreeTypeLibrary library;
    return library;
}

FreeTypeLibrary::FreeTypeLibrary()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0 && library != nullptr)
        m_library = std::make_shared<DETAIL::FTLibraryHandle>(library);
}

FreeTypeLibrary::FreeTypeLibrary(std::shared_ptr<DETAIL::FTLibraryHandle> library)
    : m_library(std::move(library))
{
}

// The sources go first; FreeType itself follows once the last face made from them is released.
FreeTypeLibrary::~FreeTypeLibrary()
{
    m_sources.clear();
    m_library.reset();
}

std::shared_ptr<DETAIL::FTRenderCache> FreeTypeLibrary::getFontSource(const FontKey& fontKey,
                                                                      const RenderKey& renderKey,
                                                                      std::vector<std::uint8_t> bytes)
{
    if (!m_library)
        return nullptr;
    auto found = m_sources.find(fontKey);
    if (found != m_sources.end())
        return found->second->getRenderCache(renderKey);
    if (bytes.empty())
        return nullptr;
    auto source = std::make_shared<FontSource>(m_library, std::move(bytes));
    m_sources.emplace(fontKey, source);
    return source->getRenderCache(renderKey);
}

bool startFontEngine() { return FreeTypeLibrary::instance().isReady(); }

}  // namespace VT::UIA
