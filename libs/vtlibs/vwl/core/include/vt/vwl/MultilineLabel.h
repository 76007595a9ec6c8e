#pragma once
// Text broken into lines that fit the content width (type name "MultilineLabel"): aligned lines, an
// optional height that grows with them, and ".." at the end of the last line that fits when the rest
// do not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vt/vwl/PanelDrawer.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace DETAIL {

class MultilineText : public WidgetTemplate<MultilineText> {
public:
    vt::symbol getClass() const override;
    // Control bytes other than line feeds are dropped and broken UTF-8 becomes U+FFFD; wraps again.
    virtual void setText(const std::string& text);
    // Breaks the text into line starts for the content width; nothing without a pane.
    virtual void wrap();
    void layout() override;
    void applyStyle() override;

    const std::string& getText() const { return m_text; }
    std::size_t lineCount() const { return m_lineStarts.size() - 1; }
    // Line i with its line feed, if it has one.
    std::string line(std::size_t i) const;
    std::int32_t getLineSpacing() const { return m_lineSpacing; }
    // The font's line height in logical units.
    std::int32_t lineHeight() const;
    PanelDrawer& getDrawer() { return m_drawer; }

protected:
    PanelDrawer m_drawer;
    std::int32_t m_lineSpacing = 0;

private:
    std::string m_text;
    std::vector<std::size_t> m_lineStarts{0, 0};  // byte offsets; the last is the text's end
    std::int32_t m_wrapWidth = 0;
};

}  // namespace DETAIL

class MultilineLabel : public DETAIL::MultilineText {
public:
    vt::symbol getClass() const override;
    // Takes effect at the next wrap.
    void setAutoHeight(bool on) { m_autoHeight = on ? 1 : 0; }
    bool hasAutoHeight() const { return m_autoHeight != 0; }
    void wrap() override;
    void paint(PaintContext& context) override;
    void applyStyle() override;

    std::uint32_t getHorizontalAlignment() const { return m_horizontalAlignment; }
    std::uint32_t getVerticalAlignment() const { return m_verticalAlignment; }

private:
    std::uint8_t m_autoHeight = 0;
    std::uint32_t m_horizontalAlignment = 4096;
    std::uint32_t m_verticalAlignment = 256;
};

}  // namespace VT::VWL
