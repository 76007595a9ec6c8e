#pragma once
// A stylesheet value: exactly one of a real, an unsigned (colours are 0xAARRGGBB), a signed integer, a
// truth value, a text, a font, a point or a lazily loaded picture, with its unit. The typed accessors
// answer null for a value of another kind; nothing here throws.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vt/gp/Rect.h"
#include "vt/vwl/LazyPicture.h"
#include "vt/vwl/Property.h"

namespace VT::UIA {
class Font;
}

namespace VT::VWL {

class PropertyValue {
public:
    enum eKind : std::int32_t {
        kindFloat = 0,
        kindUnsigned,
        kindInt,
        kindBool,
        kindString,
        kindFont,
        kindPoint,
        kindPicture,
    };
    using Content = std::variant<float, std::uint32_t, std::int32_t, bool, std::string, UIA::Font*, GP::Point,
                                 LazyPicture>;

    // The integer 0 without unit.
    PropertyValue() : m_content(std::int32_t{0}) {}
    PropertyValue(Content content, Property::eUnit unit) : m_content(std::move(content)), m_unit(unit) {}

    static PropertyValue ofFloat(float v, Property::eUnit unit) { return {Content(v), unit}; }
    static PropertyValue ofUnsigned(std::uint32_t v, Property::eUnit unit) { return {Content(v), unit}; }
    static PropertyValue ofInt(std::int32_t v, Property::eUnit unit) { return {Content(v), unit}; }
    static PropertyValue ofBool(bool v) { return {Content(v), Property::unitBool}; }
    static PropertyValue ofString(std::string v, Property::eUnit unit)
    {
        return {Content(std::in_place_type<std::string>, std::move(v)), unit};
    }
    static PropertyValue ofFont(UIA::Font* font) { return {Content(font), Property::unitFont}; }
    static PropertyValue ofPoint(GP::Point p) { return {Content(p), Property::unitPoint}; }
    static PropertyValue ofPicture(LazyPicture picture)
    {
        return {Content(std::in_place_type<LazyPicture>, std::move(picture)), Property::unitPicture};
    }

    eKind kind() const { return static_cast<eKind>(m_content.index()); }
    Property::eUnit unit() const { return m_unit; }
    const Content& content() const { return m_content; }

    const float* asFloat() const { return std::get_if<float>(&m_content); }
    const std::uint32_t* asUnsigned() const { return std::get_if<std::uint32_t>(&m_content); }
    const std::int32_t* asInt() const { return std::get_if<std::int32_t>(&m_content); }
    const bool* asBoolValue() const { return std::get_if<bool>(&m_content); }
    const std::string* asString() const { return std::get_if<std::string>(&m_content); }
    UIA::Font* const* asFont() const { return std::get_if<UIA::Font*>(&m_content); }
    const GP::Point* asPoint() const { return std::get_if<GP::Point>(&m_content); }
    const LazyPicture* asPicture() const { return std::get_if<LazyPicture>(&m_content); }

    // The truth reading: a bool is itself; an int or unsigned without unit is true when not 0; an
    // identifier is true for "yes" and "true" and false for "no" and "false"; anything else has none.
    std::optional<bool> asBool() const;
    // The identifier "no", which means "none" to every typed getter.
    bool isNo() const;

private:
    Content m_content;
    Property::eUnit m_unit = Property::unitNone;
};

}  // namespace VT::VWL
