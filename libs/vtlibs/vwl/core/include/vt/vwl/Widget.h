#pragma once
// The base of every element of a window's widget tree, owned by shared pointers: a rectangle in its
// parent with margins and size bounds, styled by its type, style class, identifier, string attributes
// and interaction states. This holds the tree, the flags, the geometry the stylesheet writes and the
// style lookups; input, painting and the update pass come with the rest of the widget layer.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/gp/Region.h"
#include "vt/gp/Symbol.h"
#include "vt/vwl/PropertyValue.h"

namespace VT::UIA {
class Font;
}

namespace VT::VWL {

class Pane;
class StyleSheet;

class Widget : public std::enable_shared_from_this<Widget> {
public:
    static constexpr std::uint32_t flagVisible = 0x1;
    static constexpr std::uint32_t flagShown = 0x2;
    static constexpr std::uint32_t flagAncestorsVisible = 0x4;
    static constexpr std::uint32_t flagDrawable = 0x8;
    static constexpr std::uint32_t flagEnabled = 0x10;
    static constexpr std::uint32_t flagAncestorsEnabled = 0x20;
    static constexpr std::uint32_t flagSelected = 0x40;
    static constexpr std::uint32_t flagHoverSensitive = 0x80;
    static constexpr std::uint32_t flagFocusable = 0x100;
    static constexpr std::uint32_t flagTakesInput = 0x400;
    static constexpr std::uint32_t flagPlacedExplicitly = 0x800;
    static constexpr std::uint32_t flagLayoutManaged = 0x1000;
    static constexpr std::uint32_t flagPaintBeforeChildren = 0x2000;
    static constexpr std::uint32_t flagPaintAfterChildren = 0x4000;
    static constexpr std::uint32_t flagInRelayout = 0x8000;
    static constexpr std::uint32_t flagStyleDirty = 0x80000;
    static constexpr std::uint32_t flagGeometryChanged = 0x200000;
    static constexpr std::uint32_t defaultFlags = 0x8303D;

    struct Sides {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
        friend bool operator==(const Sides&, const Sides&) = default;
    };
    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };

    Widget();
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // The type name that type selectors match ("Bar", "Button", ...).
    virtual vt::symbol getClass() const = 0;
    // The stylesheet's "dormant" state.
    virtual bool isDormant() const { return false; }
    // The value of the "isHorizontal" attribute selector: a truth value for widgets that have a
    // direction, none for the others.
    virtual std::optional<bool> isHorizontal() const { return std::nullopt; }
    virtual void visibilityChanged(bool) {}
    // Takes margins, sizes, position, z-index and paint order from the stylesheet and refills the
    // style record; clears the style-dirty flag.
    virtual void applyStyle();
    virtual void setWidth(std::int32_t width);
    virtual void setHeight(std::int32_t height);

    // Tree. A child that has a parent is moved; its subtree joins this widget's pane.
    void addChild(std::shared_ptr<Widget> child, vt::symbol id);
    bool removeChild(std::vector<std::shared_ptr<Widget>>::const_iterator place);
    void attachToPane(Pane* pane);
    Widget* getParent() const { return m_parent; }
    Pane* getPane() const { return m_pane; }
    const std::vector<std::shared_ptr<Widget>>& getChildren() const { return m_children; }
    vt::symbol getId() const { return m_id; }
    void setId(vt::symbol id) { m_id = id; }

    // Style class, attributes and the flags the stylesheet reads.
    void setStyle(const char* name);
    vt::symbol getStyle() const { return m_styleClass; }
    void setAttribute(const std::string& name, const std::string& value);
    const std::string* getAttribute(vt::symbol name) const;
    std::uint32_t getFlags() const { return m_flags; }
    void setEnabled(bool enabled);
    bool isEffectivelyEnabled() const { return (m_flags & (flagEnabled | flagAncestorsEnabled)) == 0x30; }
    // Flags no operation of the updater sets, offered for widgets that need them.
    void setSelected(bool selected) { setFlag(flagSelected, selected); }
    void setFocusable(bool focusable) { setFlag(flagFocusable, focusable); }
    void setTakesInput(bool takesInput) { setFlag(flagTakesInput, takesInput); }
    void setHoverSensitive(bool sensitive);

    // Geometry, in logical units.
    void setPosition(GP::Point position);
    GP::Point getPosition() const { return m_position; }
    // In pane coordinates, as the update pass computes it.
    GP::Point getAbsolutePosition() const { return m_absolutePosition; }
    void setAbsolutePosition(GP::Point position) { m_absolutePosition = position; }
    // Clamped into [minimum, maximum]; a maximum of 0 or less is unbounded.
    void setSize(std::int32_t width, std::int32_t height);
    Size getSize() const { return m_size; }
    Size getMinimumSize() const { return m_minimumSize; }
    Size getMaximumSize() const { return m_maximumSize; }
    void setMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    const Sides& getMargins() const { return m_margins; }
    const Sides& getOuterMargins() const { return m_outerMargins; }
    void setManualPlacement(bool manual) { setFlag(flagPlacedExplicitly, manual); }
    std::int32_t getZIndex() const { return m_zIndex; }
    bool needsRelayout() const { return m_relayout.load() != 0; }
    const GP::Region& getOldAreas() const { return m_oldAreas; }

    // Dirty state.
    void invalidate(std::uint32_t bits = 0);
    void markDirty();
    void requestLayout();
    void addOldArea(const GP::Rect& rect);
    std::uint32_t getDirtyBits() const { return m_dirtyBits.load(); }

    // The stylesheet of the widget's pane (the manager's current one when the pane has none); null
    // without a pane.
    StyleSheet* getStyleSheet() const;
    // The value of the first matching rule, states included; null when none matches.
    const PropertyValue* findStyleValue(vt::symbol property) const;
    // Typed reads: the value when it has the getter's kind, "none" (0, no font, "", false) for the
    // identifier "no", the default otherwise; `found` tells which.
    std::int32_t getStyleInt(vt::symbol property, std::int32_t fallback, bool* found = nullptr) const;
    std::uint32_t getStyleColor(vt::symbol property, std::uint32_t fallback, bool* found = nullptr) const;
    UIA::Font* getStyleFont(vt::symbol property, UIA::Font* fallback, bool* found = nullptr) const;
    std::string getStyleString(vt::symbol property, const std::string& fallback, bool* found = nullptr) const;
    bool getStyleBool(vt::symbol property, bool fallback, bool* found = nullptr) const;
    // Four sides of "margin" or "outer-margin": the shorthand, then each "-left", "-top", ... side.
    Sides getStyleSides(vt::symbol shorthand, const Sides& current) const;
    // Fills the widget's style record from the matching rules.
    void resolveStyle();
    // Drops the cached rule candidates of the widget and its subtree in every stylesheet.
    void dropStyleCaches();

private:
    friend class Pane;
    void setFlag(std::uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void markSubtreeStyleDirty();
    // The subtree loses its pane without being told (the pane is going away).
    void losePaneSilently();

    vt::symbol m_id;
    Widget* m_parent = nullptr;
    std::vector<std::shared_ptr<Widget>> m_children;
    std::vector<std::shared_ptr<Widget>> m_zOrderedChildren;
    Pane* m_pane = nullptr;
    GP::Point m_position;
    GP::Point m_absolutePosition;
    std::int32_t m_zIndex = 0;
    Size m_size;
    Size m_minimumSize;
    Size m_maximumSize;
    Sides m_margins;
    Sides m_outerMargins;
    vt::symbol m_styleClass;
    std::map<vt::symbol, std::string> m_attributes;
    std::uint32_t m_flags = defaultFlags;
    std::atomic<std::uint32_t> m_dirtyBits{0};
    std::atomic<std::uint8_t> m_relayout{0};
    GP::Region m_oldAreas;
};

}  // namespace VT::VWL
