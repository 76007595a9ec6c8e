#pragma once
// The widget library's one process-wide container: the stylesheet manager, where resources come from
// (the program's embedded resources or a "skin" folder, decided once at the first request), and the
// caches of loaded pictures and fonts.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "vt/gp/Path.h"
#include "vt/uia/PictureProperties.h"
#include "vt/vwl/FontDescription.h"
#include "vt/vwl/LazyPicture.h"
#include "vt/vwl/StyleSheetManager.h"

namespace VT::GP {
class Stream;
}

namespace VT::UIA {
class Font;
class Picture;
}  // namespace VT::UIA

namespace VT::VWL {

class ManagerContainer {
public:
    enum eResourceKind : std::int32_t { kindPicture = 0, kindStyleSheet = 1, kindFont = 2 };
    enum eResourceMode : std::int32_t { modeUndecided = 0, modeResources = 1, modeSkinFolder = 2 };

    // With the built-in stylesheet current; the resource mode is not decided yet.
    ManagerContainer();
    ~ManagerContainer();
    ManagerContainer(const ManagerContainer&) = delete;
    ManagerContainer& operator=(const ManagerContainer&) = delete;

    StyleSheetManager& getStyleSheetManager() { return m_styleSheetManager; }

    // The picture, stylesheet or font of that name from the skin folder's subfolder "pictures",
    // "stylesheets" or "fonts", or from the program's resources: never from both. Null when missing;
    // with `report`, the miss goes to the style-error handlers.
    std::shared_ptr<GP::Stream> getResourceStream(const std::string& name, std::int32_t kind, bool report);
    // Decides the resource mode on first use.
    eResourceMode getResourceMode();
    const GP::Path& getSkinFolder() const { return m_skinFolder; }
    // The file of the skin folder that holds a resource of that name and kind.
    GP::Path skinFilePath(const std::string& name, std::int32_t kind) const;

    // Decodes the named picture for a scale into `picture` (made when null) and applies the
    // description, its borders scaled; null when nothing could be loaded.
    std::shared_ptr<UIA::Picture> loadPicture(const std::string& name,
                                              const UIA::PictureProperties& description, float scale,
                                              std::shared_ptr<UIA::Picture> picture);
    // The picture for a scale through the cache: decoded once per name, scale and description; a
    // picture that cannot be loaded is remembered as missing and not looked for again. At any scale but
    // 1.0 it is the "@2x" file, which is drawn for scale 2 and resized for the others.
    std::shared_ptr<UIA::Picture> loadPictureAtScale(const std::string& name,
                                                     const UIA::PictureProperties& description, float scale);
    // A picture that loads through this container's cache: it lives no longer than the container.
    LazyPicture makeLazyPicture(const std::string& name, const UIA::PictureProperties& description);

    // The cached font of the description, made on first use; null when none could be made (tried
    // again next time).
    UIA::Font* getFont(const FontDescription& description);

private:
    struct PictureKey {
        std::string name;  // in its high-resolution form for the scale
        float scale;
        std::uint32_t animations;
        std::int32_t fixedTop, fixedBottom, fixedLeft, fixedRight;
        std::int32_t orientation;
        std::uint32_t marginFlags;

        friend bool operator<(const PictureKey& a, const PictureKey& b)
        {
            return std::tie(a.name, a.scale, a.animations, a.fixedTop, a.fixedBottom, a.fixedLeft,
                            a.fixedRight, a.orientation, a.marginFlags) <
                   std::tie(b.name, b.scale, b.animations, b.fixedTop, b.fixedBottom, b.fixedLeft,
                            b.fixedRight, b.orientation, b.marginFlags);
        }
    };

    void findSkinFolder();

    StyleSheetManager m_styleSheetManager;
    eResourceMode m_resourceMode = modeUndecided;
    GP::Path m_skinFolder;
    std::map<FontDescription, std::shared_ptr<UIA::Font>, FontDescriptionLess> m_fonts;
    std::map<PictureKey, std::shared_ptr<UIA::Picture>> m_pictures;
};

}  // namespace VT::VWL
