#pragma once
// The stylesheet vocabulary: the unit of every value, the property names the library reads (interned
// once, at start-up) and the keyword helpers for alignments and palette colour names.
#include <array>
#include <cstdint>
#include <string_view>

#include "vt/gp/Symbol.h"

namespace VT::VWL {

namespace Property {
enum eUnit : std::int32_t {
    unitNone = 0,
    unitPixels = 1,
    unitPercent = 2,
    unitBool = 3,
    unitUrl = 4,
    unitString = 5,
    unitColor = 6,
    unitFont = 7,
    unitPicture = 8,
    unitPoint = 9,
};
}  // namespace Property

// Colour roles, in the order of their codes.
enum eColorRole : std::int32_t {
    roleBackground = 0,
    roleSelectionBackground = 1,
    roleForeground = 2,
    roleSelectionForeground = 3,
    roleDye = 4,
    roleBackgroundBorder = 5,
    roleForegroundBorder = 6,
};
inline constexpr int colorRoleCount = 7;

// Alignment codes as the painters combine them.
namespace Alignment {
inline constexpr std::uint32_t left = 4096;
inline constexpr std::uint32_t right = 1;
inline constexpr std::uint32_t hcenter = 0;
inline constexpr std::uint32_t top = 256;
inline constexpr std::uint32_t bottom = 16;
inline constexpr std::uint32_t vcenter = 0;
}  // namespace Alignment

// The interned names the library reads. Names compare as symbols, so letter case matters.
struct Vocabulary {
    Vocabulary();

    vt::symbol empty, no;
    vt::symbol margin, marginLeft, marginRight, marginTop, marginBottom;
    vt::symbol outerMargin, outerMarginLeft, outerMarginRight, outerMarginTop, outerMarginBottom;
    vt::symbol width, height, minWidth, minHeight, maxWidth, maxHeight, x, y, zIndex;
    vt::symbol drawForeground, spacing, lineSpacing;
    std::array<vt::symbol, colorRoleCount> colors;
    std::array<vt::symbol, colorRoleCount> palettes;
    vt::symbol horizontalAlignment, verticalAlignment;
    vt::symbol font, picture, dyeMaskPicture, animationIndex, dyeMaskAnimationIndex;
    vt::symbol pictureDisplacement, textDisplacement, pictureIncludesMargin;
    // Components of the composite properties.
    vt::symbol fontSize, fontHinting, fontStyle, fontResid, fontName, fontFamily;
    vt::symbol image, dyeMask, animations, dyeMaskAnimations;
    vt::symbol fixed, fixedTop, fixedBottom, fixedLeft, fixedRight;
    vt::symbol relativeLeft, relativeTop, foregroundRelativeLeft, foregroundRelativeTop;
    // Selector functions, and the attribute that reads a bar's direction.
    vt::symbol getClass, getStyle, getId, isHorizontal;
};

// The one vocabulary of the process, built by the first caller (a static initialiser).
const Vocabulary& vocabulary();

// "left" 4096, "right" 1, "center" 0; any other text 4096.
std::uint32_t parseHorizontalAlignment(std::string_view text);
// "top" 256, "bottom" 16, "center" 0; any other text 0 (centred), so that an unknown word never
// sets the horizontal "left" bit.
std::uint32_t parseVerticalAlignment(std::string_view text);

// The interned name "palette<palette>-color<column>".
vt::symbol paletteColorName(std::int32_t palette, std::int32_t column);

}  // namespace VT::VWL
