#include "vt/vwl/Property.h"

#include <fmt/format.h>

namespace VT::VWL {

namespace {
vt::symbol sym(const char* text) { return vt::symbol(text, std::char_traits<char>::length(text)); }

// Names that the library interns at start-up although nothing here reads them; interning them keeps
// their symbols in the table from the start, as any reader of a stylesheet expects.
constexpr const char* reservedNames[] = {
    "animations_for_range",
    "auto",
    "between_rows",
    "bottom",
    "cancelable",
    "center",
    "checkstate",
    "color",
    "column",
    "cursor-width",
    "enabled",
    "HasFocus",
    "HasMinimumSize",
    "has_title",
    "has_value",
    "isActive",
    "isChecked",
    "isHorizontal",
    "isInput",
    "isSeparator",
    "isSubMenu",
    "left",
    "right",
    "top",
    "menu-offset-x",
    "menu-offset-y",
    "move-border",
    "move-border-bottom",
    "move-border-left",
    "move-border-right",
    "move-border-top",
    "row",
    "state",
    "submenu-delay",
    "direction",
    "horizontal-content-alignment",
    "vertical-content-alignment",
    "layout",
    "no",
    "",
};

constexpr const char* colorNames[colorRoleCount] = {
    "background-color", "selection-background-color", "foreground-color",        "selection-foreground-color",
    "dye-color",        "background-border-color",    "foreground-border-color",
};

// Built during static initialisation, so the vocabulary exists before the entry function runs.
[[maybe_unused]] const Vocabulary& g_startUpVocabulary = vocabulary();
}  // namespace

Vocabulary::Vocabulary()
    : empty(),
      no(sym("no")),
      margin(sym("margin")),
      marginLeft(sym("margin-left")),
      marginRight(sym("margin-right")),
      marginTop(sym("margin-top")),
      marginBottom(sym("margin-bottom")),
      outerMargin(sym("outer-margin")),
      outerMarginLeft(sym("outer-margin-left")),
      outerMarginRight(sym("outer-margin-right")),
      outerMarginTop(sym("outer-margin-top")),
      outerMarginBottom(sym("outer-margin-bottom")),
      width(sym("width")),
      height(sym("height")),
      minWidth(sym("min-width")),
      minHeight(sym("min-height")),
      maxWidth(sym("max-width")),
      maxHeight(sym("max-height")),
      x(sym("x")),
      y(sym("y")),
      zIndex(sym("z-index")),
      drawForeground(sym("draw_foreground")),
      spacing(sym("spacing")),
      lineSpacing(sym("line-spacing")),
      horizontalAlignment(sym("horizontal-alignment")),
      verticalAlignment(sym("vertical-alignment")),
      font(sym("font")),
      picture(sym("picture")),
      dyeMaskPicture(sym("dye-mask-picture")),
      animationIndex(sym("animation-index")),
      dyeMaskAnimationIndex(sym("dye-mask-animation-index")),
      pictureDisplacement(sym("picture-displacement")),
      textDisplacement(sym("text-displacement")),
      pictureIncludesMargin(sym("picture-includes-margin")),
      fontSize(sym("font-size")),
      fontHinting(sym("font-hinting")),
      fontStyle(sym("font-style")),
      fontResid(sym("font-resid")),
      fontName(sym("font-name")),
      fontFamily(sym("font-family")),
      image(sym("image")),
      dyeMask(sym("dye-mask")),
      animations(sym("animations")),
      dyeMaskAnimations(sym("dye-mask-animations")),
      fixed(sym("fixed")),
      fixedTop(sym("fixed-top")),
      fixedBottom(sym("fixed-bottom")),
      fixedLeft(sym("fixed-left")),
      fixedRight(sym("fixed-right")),
      relativeLeft(sym("relative-left")),
      relativeTop(sym("relative-top")),
      foregroundRelativeLeft(sym("foreground-relative-left")),
      foregroundRelativeTop(sym("foreground-relative-top")),
      getClass(sym("getClass")),
      getStyle(sym("getStyle")),
      getId(sym("getId")),
      isHorizontal(sym("isHorizontal"))
{
    for (int role = 0; role < colorRoleCount; ++role) {
        colors[role] = sym(colorNames[role]);
        palettes[role] = vt::symbol(std::string(colorNames[role]) + "-palette");
    }
    for (const char* name : reservedNames)
        sym(name);
}

const Vocabulary& vocabulary()
{
    static const Vocabulary names;
    return names;
}

std::uint32_t parseHorizontalAlignment(std::string_view text)
{
    if (text == "right")
        return Alignment::right;
    if (text == "center")
        return Alignment::hcenter;
    return Alignment::left;
}

std::uint32_t parseVerticalAlignment(std::string_view text)
{
    if (text == "top")
        return Alignment::top;
    if (text == "bottom")
        return Alignment::bottom;
    return Alignment::vcenter;
}

vt::symbol paletteColorName(std::int32_t palette, std::int32_t column)
{
    return vt::symbol(fmt::format("palette{}-color{}", palette, column));
}

}  // namespace VT::VWL
