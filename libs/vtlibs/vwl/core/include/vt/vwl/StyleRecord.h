#pragma once
// What a widget's painters read at every paint: per look (colours, palettes, font, alignments,
// pictures, frames, displacements) the matching rules' values with their state conditions, in match
// order. The first entry whose states hold the widget's current states wins, so hovering or pressing
// changes the look without a restyle.
#include <array>
#include <cstdint>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/vwl/LazyPicture.h"
#include "vt/vwl/Property.h"
#include "vt/vwl/StyleRule.h"

namespace VT::UIA {
class Font;
}

namespace VT::VWL {

class Widget;

class StyleRecord {
public:
    template <class T> struct Entry {
        StateConditions states;
        T value;
    };
    template <class T> using List = std::vector<Entry<T>>;

    StyleRecord(const Widget* widget, UIA::Font* defaultFont) : m_widget(widget), m_defaultFont(defaultFont)
    {
    }

    // Colour of a role; with `border`, of the background border (role 0) or the foreground border
    // (others). A palette in force reads "palette<n>-color<column>" on the pane's root widget.
    std::uint32_t color(std::int32_t role, bool border, std::int32_t column) const;
    std::int32_t palette(std::int32_t role) const;
    // The font for the current states (the default font without one), set to the pane's scale.
    UIA::Font* font() const;
    // Horizontal and vertical alignment codes combined.
    std::uint32_t alignment() const;
    const LazyPicture& picture() const;
    const LazyPicture& dyeMaskPicture() const;
    std::int32_t animationIndex() const;
    std::int32_t dyeMaskAnimationIndex() const;
    GP::Point pictureDisplacement() const;
    GP::Point textDisplacement() const;
    bool pictureIncludesMargin() const;

    const Widget* widget() const { return m_widget; }
    UIA::Font* defaultFont() const { return m_defaultFont; }

    std::array<List<std::uint32_t>, colorRoleCount> colors;
    std::array<List<std::int32_t>, colorRoleCount> palettes;
    List<UIA::Font*> fonts;
    List<std::uint32_t> horizontalAlignment;
    List<std::uint32_t> verticalAlignment;
    List<LazyPicture> pictures;
    List<LazyPicture> dyeMaskPictures;
    List<std::int32_t> animationIndexes;
    List<std::int32_t> dyeMaskAnimationIndexes;
    List<GP::Point> pictureDisplacements;
    List<GP::Point> textDisplacements;
    List<bool> pictureIncludesMargins;

private:
    template <class T> const T* current(const List<T>& list) const;

    const Widget* m_widget;
    UIA::Font* m_defaultFont;
};

}  // namespace VT::VWL
