#include "CompositeProperties.h"

#include <fmt/format.h>

#include "vt/uia/PictureProperties.h"
#include "vt/vwl/FontDescription.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/StyleParser2.h"

namespace VT::VWL::DETAIL {

namespace {

using Property::eUnit;

bool unitIs(const PropertyValue& v, std::initializer_list<eUnit> units)
{
    for (eUnit u : units) {
        if (v.unit() == u)
            return true;
    }
    return false;
}

struct Composite {
    explicit Composite(const StyleBlock& b) : block(b) {}

    const StyleBlock& block;
    std::string imageName, dyeMaskName;
    UIA::PictureProperties image, dyeMask;
    GP::Point pictureDisplacement, textDisplacement;
    FontDescription font = defaultFontDescription();
    bool imageGiven = false, dyeMaskGiven = false, pictureDisplacementGiven = false,
         textDisplacementGiven = false, familyGiven = false, nameGiven = false;

    void reportWrongKind(const StyleDeclaration& d) const
    {
        const std::string source =
            block.selectors.empty() ? std::string() : block.selectors.front().source.str();
        notifyStyleError(
            fmt::format("Stylesheet error: {0}:{1} - PARSER ERROR at line {1}: invalid value for {2}", source,
                        d.line, d.name.str()));
    }

    // The integer of a component; a value of another kind is reported and left out.
    const std::int32_t* integer(const StyleDeclaration& d, bool allowNegative = true) const
    {
        const std::int32_t* i = d.value.asInt();
        if (i == nullptr || (!allowNegative && *i < 0)) {
            reportWrongKind(d);
            return nullptr;
        }
        return i;
    }
    const std::string* text(const StyleDeclaration& d) const
    {
        const std::string* s = d.value.asString();
        if (s == nullptr)
            reportWrongKind(d);
        return s;
    }

    void take(const StyleDeclaration& d);
};

void Composite::take(const StyleDeclaration& d)
{
    const Vocabulary& n = vocabulary();
    const PropertyValue& v = d.value;
    const vt::symbol name = d.name;
    const bool plainOrPixels = unitIs(v, {Property::unitNone, Property::unitPixels});

    if (name == n.fontSize && plainOrPixels) {
        if (const std::int32_t* i = integer(d))
            font.size = *i;
    } else if (name == n.fontHinting && v.unit() == Property::unitBool) {
        if (const bool* b = v.asBoolValue())
            font.styleFlags = *b ? (font.styleFlags | 16u) : (font.styleFlags & ~16u);
        else
            reportWrongKind(d);
    } else if (name == n.fontStyle && v.unit() == Property::unitString) {
        if (const std::string* s = text(d))
            font.styleFlags |= *s == "bold" ? 1u : *s == "italic" ? 2u : *s == "underline" ? 4u : 0u;
    } else if (name == n.fontResid && v.unit() == Property::unitNone) {
        if (const std::int32_t* i = integer(d))
            font.resourceId = *i;
    } else if (name == n.fontName && v.unit() == Property::unitUrl) {
        if (const std::string* s = text(d)) {
            font.name = *s;
            nameGiven = true;
        }
    } else if (name == n.fontFamily && unitIs(v, {Property::unitNone, Property::unitString})) {
        if (const std::string* s = text(d)) {
            font.name = *s;
            nameGiven = true;
            familyGiven = true;
        }
    } else if ((name == n.image || name == n.dyeMask) && (v.unit() == Property::unitUrl || v.isNo())) {
        if (const std::string* s = text(d)) {
            const bool isImage = name == n.image;
            (isImage ? imageName : dyeMaskName) = v.isNo() ? std::string() : *s;
            (isImage ? imageGiven : dyeMaskGiven) = true;
        }
    } else if ((name == n.animations || name == n.dyeMaskAnimations) && v.unit() == Property::unitNone) {
        if (const std::int32_t* i = integer(d, false))
            (name == n.animations ? image : dyeMask).setAnimations(static_cast<std::uint32_t>(*i));
    } else if (name == n.fixed && plainOrPixels) {
        if (const std::int32_t* i = integer(d)) {
            for (UIA::PictureProperties* p : {&image, &dyeMask}) {
                p->setFixedTop(*i);
                p->setFixedBottom(*i);
                p->setFixedLeft(*i);
                p->setFixedRight(*i);
                p->setFixedTopBottom(true);
                p->setFixedLeftRight(true);
            }
        }
    } else if ((name == n.fixedTop || name == n.fixedBottom) && plainOrPixels) {
        if (const std::int32_t* i = integer(d)) {
            for (UIA::PictureProperties* p : {&image, &dyeMask}) {
                name == n.fixedTop ? p->setFixedTop(*i) : p->setFixedBottom(*i);
                p->setFixedTopBottom(true);
            }
        }
    } else if ((name == n.fixedLeft || name == n.fixedRight) && plainOrPixels) {
        if (const std::int32_t* i = integer(d)) {
            for (UIA::PictureProperties* p : {&image, &dyeMask}) {
                name == n.fixedLeft ? p->setFixedLeft(*i) : p->setFixedRight(*i);
                p->setFixedLeftRight(true);
            }
        }
    } else if ((name == n.relativeLeft || name == n.relativeTop) && plainOrPixels) {
        if (const std::int32_t* i = integer(d)) {
            (name == n.relativeLeft ? pictureDisplacement.x : pictureDisplacement.y) = *i;
            pictureDisplacementGiven = true;
        }
    } else if ((name == n.foregroundRelativeLeft || name == n.foregroundRelativeTop) && plainOrPixels) {
        if (const std::int32_t* i = integer(d)) {
            (name == n.foregroundRelativeLeft ? textDisplacement.x : textDisplacement.y) = *i;
            textDisplacementGiven = true;
        }
    }
}

LazyPicture makePicture(ManagerContainer* container, const std::string& name, const UIA::PictureProperties& d)
{
    if (name.empty())
        return LazyPicture();
    if (container)
        return container->makeLazyPicture(name, d);
    return LazyPicture(d, nullptr);
}

}  // namespace

std::vector<std::pair<vt::symbol, PropertyValue>> buildComposites(const StyleBlock& block,
                                                                  ManagerContainer* container)
{
    Composite c(block);
    for (const StyleDeclaration& d : block.declarations)
        c.take(d);

    const Vocabulary& n = vocabulary();
    std::vector<std::pair<vt::symbol, PropertyValue>> out;
    if (c.imageGiven)
        out.emplace_back(n.picture, PropertyValue::ofPicture(makePicture(container, c.imageName, c.image)));
    if (c.dyeMaskGiven)
        out.emplace_back(n.dyeMaskPicture,
                         PropertyValue::ofPicture(makePicture(container, c.dyeMaskName, c.dyeMask)));
    if (c.pictureDisplacementGiven)
        out.emplace_back(n.pictureDisplacement, PropertyValue::ofPoint(c.pictureDisplacement));
    if (c.textDisplacementGiven)
        out.emplace_back(n.textDisplacement, PropertyValue::ofPoint(c.textDisplacement));

    const FontDescription standard = defaultFontDescription();
    FontDescription font = c.font;
    bool wanted = false;
    if (c.nameGiven) {
        font.resourceId = 0;
        if (c.familyGiven)
            font.styleFlags |= 8u;
        wanted = true;
    } else if (font.resourceId != standard.resourceId || font.size != standard.size ||
               font.styleFlags != standard.styleFlags) {
        font.name.clear();
        wanted = true;
    }
    if (wanted)
        out.emplace_back(n.font, PropertyValue::ofFont(container ? container->getFont(font) : nullptr));
    return out;
}

}  // namespace VT::VWL::DETAIL
