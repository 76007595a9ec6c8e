#pragma once
// Paints a widget's surface from its style record for the widget's current states: background and
// border colours, a picture and a dye mask, and one line of text with the style's font, colour,
// alignment and displacement, each step repeated for every repainted rectangle and clipped to it.
#include <cstdint>
#include <string>

#include "vt/gp/Rect.h"
#include "vt/gp/TextShortener.h"

namespace VT::UIA {
class Font;
}

namespace VT::VWL {

class StyleRecord;
class Widget;
struct PaintContext;

class PanelDrawer {
public:
    // Background, then the text in the content box.
    void paintPanel(Widget& widget, PaintContext& context, const std::string& text);
    // Over the widget's own rectangle (0, 0, width, height).
    void drawBackground(Widget& widget, PaintContext& context);
    // In the content box with the style's alignment.
    void drawText(Widget& widget, const std::string& text, PaintContext& context);
    // In a rectangle of the widget's coordinates with the given alignment flags.
    void drawTextInRect(Widget& widget, const std::string& text, const GP::Rect& rect, PaintContext& context,
                        std::uint32_t flags);
    // The style's font at the pane's scale; null before the library is started.
    UIA::Font* getFont(const Widget& widget) const;
    // The widget's record, made on first use; null before the library is started.
    StyleRecord* styleRecord(const Widget& widget) const;

    GP::TextShortener& textShortener() { return m_shortener; }
    void setPaletteColumn(std::int32_t column) { m_paletteColumn = column; }

private:
    GP::TextShortener m_shortener;
    std::int32_t m_paletteColumn = 0;
};

}  // namespace VT::VWL
