// The picture and font caches of the container.
#include <cmath>
#include <limits>

#include "vt/gp/Stream.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureLoader.h"
#include "vt/uia/PictureScaling.h"
#include "vt/vwl/ManagerContainer.h"

namespace VT::VWL {

namespace {
// The scale a high-resolution ("@2x") picture is drawn for.
constexpr float highResolutionScale = 2.0f;

// A border of the description at a scale, halves away from zero, kept within 32 bits.
std::int32_t scaledBorder(std::int32_t value, float scale)
{
    const double scaled = std::round(static_cast<double>(value) * static_cast<double>(scale));
    const double low = std::numeric_limits<std::int32_t>::min();
    const double high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::isnan(scaled) ? 0.0 : std::clamp(scaled, low, high));
}
}  // namespace

std::shared_ptr<UIA::Picture> ManagerContainer::loadPicture(const std::string& name,
                                                            const UIA::PictureProperties& description,
                                                            float scale,
                                                            std::shared_ptr<UIA::Picture> picture)
{
    // A missing high-resolution picture is no error: the 1.0 picture is scaled instead.
    const std::shared_ptr<GP::Stream> stream = getResourceStream(name, kindPicture, scale == 1.0f);
    if (!stream)
        return picture;
    stream->setByteOrder(GP::Stream::littleEndian);
    if (!picture)
        picture = std::make_shared<UIA::Picture>();
    if (!UIA::loadFromStream(*picture, *stream, true))
        return nullptr;
    picture->setFrameOrientation(description.getFrameOrientation());
    picture->setAnimations(description.getAnimations());
    picture->setFixedTop(scaledBorder(description.getFixedTop(), scale));
    picture->setFixedBottom(scaledBorder(description.getFixedBottom(), scale));
    picture->setFixedLeft(scaledBorder(description.getFixedLeft(), scale));
    picture->setFixedRight(scaledBorder(description.getFixedRight(), scale));
    picture->setFixedTopBottom((description.getMarginFlags() & UIA::PictureProperties::fixedTopBottomFlag) !=
                               0);
    picture->setFixedLeftRight((description.getMarginFlags() & UIA::PictureProperties::fixedLeftRightFlag) !=
                               0);
    picture->updateEmptyRegionMasks();
    return picture;
}

std::shared_ptr<UIA::Picture> ManagerContainer::loadPictureAtScale(const std::string& name,
                                                                   const UIA::PictureProperties& description,
                                                                   float scale)
{
    PictureKey key{UIA::makeHighResolutionName(name, scale),
                   scale,
                   description.getAnimations(),
                   description.getFixedTop(),
                   description.getFixedBottom(),
                   description.getFixedLeft(),
                   description.getFixedRight(),
                   description.getFrameOrientation(),
                   description.getMarginFlags()};
    const auto found = m_pictures.find(key);
    if (found != m_pictures.end())
        return found->second;
    std::shared_ptr<UIA::Picture> picture;
    if (scale == 1.0f || scale == highResolutionScale) {
        picture = loadPicture(key.name, description, scale, nullptr);
    } else if (const std::shared_ptr<UIA::Picture> drawn =
                   loadPictureAtScale(name, description, highResolutionScale)) {
        // The high-resolution file is drawn for scale 2: used unscaled at 1.5 it would be a third too
        // large, its borders out of step with its pixels. Resized, pixels and borders fit the scale.
        std::shared_ptr<UIA::Picture> resized = drawn->createScaledCopy(scale / highResolutionScale, true);
        resized->updateEmptyRegionMasks();
        picture = std::move(resized);
    }
    m_pictures.emplace(std::move(key), picture);
    return picture;
}

LazyPicture ManagerContainer::makeLazyPicture(const std::string& name,
                                              const UIA::PictureProperties& description)
{
    const UIA::PictureProperties copy = description;
    return LazyPicture(description,
                       [this, name, copy](float scale) { return loadPictureAtScale(name, copy, scale); });
}

UIA::Font* ManagerContainer::getFont(const FontDescription& description)
{
    std::shared_ptr<UIA::Font>& font = m_fonts[description];
    if (!font) {
        if (description.resourceId != 0 || (description.styleFlags & FontDescription::styleFamilyName) != 0) {
            font = std::make_shared<UIA::Font>(description);
        } else if (const std::shared_ptr<GP::Stream> stream =
                       getResourceStream(description.name, kindFont, true)) {
            font = std::make_shared<UIA::Font>(*stream, description);
        }
        // A font without a face could not be made from what was found.
        if (font && font->getSizedFace() == nullptr)
            font.reset();
    }
    return font.get();
}

}  // namespace VT::VWL
