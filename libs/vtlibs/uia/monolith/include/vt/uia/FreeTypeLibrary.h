#pragma once
// The process's FreeType library and the font files it has been given: one copy of each file's
// bytes per process (a font source), and per source one sized face for each pixel size and hinting
// setting, shared by every font that asks for it and freed when the last of them lets go.
// Font work runs on the UI thread; only the library's creation is thread-safe.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vt/uia/GlyphCache.h"

namespace VT::UIA {

// A font file is known by its resource id (never 0) or by its name; the two kinds never match.
struct FontKey {
    std::uint32_t resourceId = 0;
    std::string name;

    static FontKey byId(std::uint32_t id) { return FontKey{id, {}}; }
    static FontKey byName(std::string name) { return FontKey{0, std::move(name)}; }
    bool operator==(const FontKey& o) const
    {
        return resourceId == o.resourceId && (resourceId != 0 || name == o.name);
    }
};

struct RenderKey {
    std::int32_t pixelSize = 0;
    bool hinting = false;
    bool operator==(const RenderKey&) const = default;
};

struct FontKeyHash {
    std::size_t operator()(const FontKey& k) const noexcept;
};
struct RenderKeyHash {
    std::size_t operator()(const RenderKey& k) const noexcept;
};

namespace DETAIL {
struct FTLibraryHandle;
}

// A font file's bytes and the sized faces made from them.
class FontSource : public std::enable_shared_from_this<FontSource> {
public:
    FontSource(std::shared_ptr<DETAIL::FTLibraryHandle> library, std::vector<std::uint8_t> bytes);
    ~FontSource();
    FontSource(const FontSource&) = delete;
    FontSource& operator=(const FontSource&) = delete;

    // The live sized face of the key, else a new one; null when FreeType refuses the bytes or the
    // size (a font of bitmaps alone has only its strikes' sizes), or the face has no units per em
    // to scale its metrics by (as most formats of bitmaps alone).
    std::shared_ptr<DETAIL::FTRenderCache> getRenderCache(const RenderKey& key);

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    DETAIL::FTLibraryHandle& library() { return *m_library; }

private:
    std::shared_ptr<DETAIL::FTLibraryHandle> m_library;
    std::vector<std::uint8_t> m_bytes;  // FreeType reads its faces from them: never moved
    std::unordered_map<RenderKey, std::weak_ptr<DETAIL::FTRenderCache>, RenderKeyHash> m_faces;
};

class FreeTypeLibrary {
public:
    // Made on first use; FreeType is released at process exit, once no face is left.
    static FreeTypeLibrary& instance();

    // Starts FreeType.
    FreeTypeLibrary();
    // Over a started FreeType; null stands for one that could not be started.
    explicit FreeTypeLibrary(std::shared_ptr<DETAIL::FTLibraryHandle> library);
    ~FreeTypeLibrary();
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;

    // False when FreeType could not be started: then no font gets a face.
    bool isReady() const { return m_library != nullptr; }

    // The sized face of the render key from the source of the font key. A key seen for the first
    // time registers `bytes` as its source (empty bytes: null); later bytes for a known key are
    // dropped, the first registered win.
    std::shared_ptr<DETAIL::FTRenderCache> getFontSource(const FontKey& fontKey, const RenderKey& renderKey,
                                                         std::vector<std::uint8_t> bytes);

private:
    std::shared_ptr<DETAIL::FTLibraryHandle> m_library;
    std::unordered_map<FontKey, std::shared_ptr<FontSource>, FontKeyHash> m_sources;
};

// The framework start-up's hook: starts the process's FreeType library ahead of the first font, so
// that one that cannot start shows there rather than as fonts without faces. Fonts need no call:
// the library starts on first use anyway, and is released at process exit.
bool startFontEngine();

}  // namespace VT::UIA
