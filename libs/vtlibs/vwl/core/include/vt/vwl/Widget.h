#pragma once
// The base of every element of a window's widget tree, owned by shared pointers: a rectangle in its
// parent with margins and size bounds, styled by its type, style class, identifier, string attributes
// and interaction states. Its dirty state tells the pane what to restyle, lay out and repaint; the
// pane's update and paint passes (Pane.h) drive it. UI thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/gp/Region.h"
#include "vt/gp/Symbol.h"
#include "vt/uia/EventCode.h"
#include "vt/vwl/DragDrop.h"
#include "vt/vwl/PaintContext.h"
#include "vt/vwl/PropertyValue.h"

namespace VT::UIA {
class Font;
}

namespace VT::VWL {

class Canvas;
class Pane;
class StyleSheet;

// Widget-level pointer events (handleWidgetEvent); b is the button code (1 left, 2 right, 4 middle).
namespace WidgetEvent {
inline constexpr std::int32_t PointerMoved = 1002;  // MouseEventData relative to the widget
inline constexpr std::int32_t PointerEntered = 1004;
inline constexpr std::int32_t PointerLeft = 1005;
inline constexpr std::int32_t RawMotion = 1006;  // RawMotionEventData
inline constexpr std::int32_t Pressed = 100001;  // + b
inline constexpr std::int32_t Released = 100007;
inline constexpr std::int32_t Clicked = 100013;
inline constexpr std::int32_t DoubleClicked = 100019;
inline constexpr std::int32_t Dragged = 100025;
inline constexpr std::int32_t LeftPressed = Pressed + 1;
inline constexpr std::int32_t LeftReleased = Released + 1;
inline constexpr std::int32_t LeftClicked = Clicked + 1;
inline constexpr std::int32_t LeftDoubleClicked = DoubleClicked + 1;
inline constexpr std::int32_t LeftDragged = Dragged + 1;
inline constexpr std::int32_t RightClicked = Clicked + 2;
}  // namespace WidgetEvent

// Layout directions.
namespace Direction {
inline constexpr std::int32_t leftToRight = 1;
inline constexpr std::int32_t topToBottom = 16;
inline constexpr std::int32_t bottomToTop = 256;
inline constexpr std::int32_t rightToLeft = 4096;
}  // namespace Direction

class Widget : public DragDropEventTarget,
               public DragDropSource,
               public std::enable_shared_from_this<Widget> {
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
    ~Widget() override;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // Drag and drop (DragDropEventTarget); other codes are not consumed.
    bool handleEvent(std::int32_t code, void* data) override;
    void handleNotification(std::int32_t code, void* data) override;
    // The type name that type selectors match ("Bar", "Button", ...).
    virtual vt::symbol getClass() const = 0;
    // The stylesheet's "dormant" state.
    virtual bool isDormant() const { return false; }
    virtual void shownChanged(bool) {}
    // Places the children; run by the update pass after a relayout request.
    virtual void layout() {}
    // Told after a draw that followed a change of the widget's geometry.
    virtual void geometryChanged() {}
    virtual void visibilityChanged(bool) {}
    virtual void paint(PaintContext&) {}
    // `inside`: the point (pane coordinates) lies in the clipped rectangle. True claims the point.
    virtual bool hitTestPointer(bool inside, std::int32_t x, std::int32_t y);
    virtual bool hitTestDrop(bool inside, std::int32_t x, std::int32_t y);
    // Widget-level pointer events (WidgetEvent) with their records.
    virtual void handleWidgetEvent(std::int32_t id, void* data);
    // The record's delta holds notches (minus the wheel delta / 120); unhandled, it goes to the parent.
    virtual void handleWheel(UIA::WheelEventData& wheel);
    virtual bool handleKey(std::int32_t code, void* data);
    virtual void onTick() {}
    virtual void inputChanged() {}
    // Takes margins, sizes, position, z-index and paint order from the stylesheet and refills the
    // style record; clears the style-dirty flag.
    virtual void applyStyle();
    virtual void afterLayout() {}
    virtual void setWidth(std::int32_t width);
    virtual void setHeight(std::int32_t height);
    // False: the widget adds no draw region to its parent's.
    virtual bool getDrawRegion(GP::Region&) { return false; }
    // How much of the widget is dirty: 0 the library decides, 1 all of it, 2 exactly `out`
    // (relative to the widget).
    virtual int getDirtyRegion(GP::Region& out, std::uint32_t dirtyBits);
    // The value of the "isHorizontal" attribute selector: a truth value for widgets that have a
    // direction, none for the others.
    virtual std::optional<bool> isHorizontal() const { return std::nullopt; }

    // A shared pointer to this widget; throws std::bad_weak_ptr for one that no shared pointer owns.
    std::shared_ptr<Widget> self() { return shared_from_this(); }

    // Tree. A child that has a parent is moved; its subtree joins this widget's pane.
    void addChild(std::shared_ptr<Widget> child, vt::symbol id);
    bool removeChild(std::vector<std::shared_ptr<Widget>>::const_iterator place);
    void attachToPane(Pane* pane);
    Widget* getParent() const { return m_parent; }
    Pane* getPane() const { return m_pane; }
    const std::vector<std::shared_ptr<Widget>>& getChildren() const { return m_children; }
    // The children stably sorted by z-index, rebuilt when stale: painting walks it from the front,
    // hit testing from the back.
    const std::vector<std::shared_ptr<Widget>>& zOrderedChildren();
    void sortChildrenByZ();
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
    // The widget's own wish; it is shown (or hidden) by the next update pass.
    void setVisible(bool visible);
    bool isVisible() const { return (m_flags & flagVisible) != 0; }
    bool isEffectivelyVisible() const { return (m_flags & (flagVisible | flagAncestorsVisible)) == 5; }
    bool isShown() const { return (m_flags & flagShown) != 0; }
    // Shows or hides the widget and its subtree in a pane (the update pass calls it).
    void setShown(Pane* pane, bool shown, bool fromParent);
    // With a pane: the input widget is cleared and the focus asked for.
    void setFocus();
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
    bool isPlacedExplicitly() const { return (m_flags & flagPlacedExplicitly) != 0; }
    // The absolute rectangle cut to the parent's inner clip, as the update pass computed it.
    const GP::Rect& getClippedRect() const { return m_clippedRect; }
    GP::Rect getAbsoluteRect() const
    {
        return GP::Rect::fromSize(m_absolutePosition.x, m_absolutePosition.y, m_size.width, m_size.height);
    }
    // Places the layout-managed, visible children one after another in a direction (Direction).
    void layoutChildren(std::int32_t direction, std::int32_t spacing);
    std::int32_t getZIndex() const { return m_zIndex; }
    bool needsRelayout() const { return m_relayout.load() != 0; }
    const GP::Region& getOldAreas() const { return m_oldAreas; }

    // Dirty state.
    void invalidate(std::uint32_t bits = 0);
    void markDirty();
    void requestLayout();
    void addOldArea(const GP::Rect& rect);
    std::uint32_t getDirtyBits() const { return m_dirtyBits.load(); }

    // onTick after n pane ticks (n <= 0 cancels); without a pane the request waits for the next update.
    void scheduleTick(std::int32_t n);
    std::int32_t getPendingTickCount() const { return m_pendingTicks; }

    // Delivers a widget-level pointer event, through the drag detector for the left button's press,
    // release and drag and for the leave event.
    void sendEvent(std::int32_t id, UIA::MouseEventData& data);
    using DragDropEventTarget::sendEvent;
    // Called with the event that started a drag.
    void setDragStartFunction(std::function<void(const UIA::MouseEventData&)> start)
    {
        m_dragStart = std::move(start);
    }
    // Whether a drag may start from the button's press; no function: never.
    void setDragPermissionFunction(std::function<bool(std::int32_t)> permission)
    {
        m_dragPermission = std::move(permission);
    }
    bool canStartDrag(const UIA::MouseEventData& event) override;

    // The pane's drawing scale, 1.0 without a pane.
    float getScale() const;
    // The "font" style value for the current states (the default font without one), at the pane's scale.
    UIA::Font* getFont() const;

    // The update pass of the subtree: shows and hides, passes the enabled state down, restyles,
    // recomputes geometry, lays out and hands pending ticks to the pane.
    void update(Pane* pane, const GP::Rect& parentClip, GP::Region& paintRegion);
    // Absolute position and clipped rectangle; true when the clipped rectangle changed (with
    // `recordAreas`, the old and the new one join the paint region).
    bool updateGeometry(const GP::Rect& parentClip, GP::Region& paintRegion, bool recordAreas);
    // The rectangle the children are clipped to: the clipped rectangle within the content box.
    GP::Rect innerClip() const;
    // Moves the subtree's dirty areas (absolute) into the region and clears them.
    void collectDirty(GP::Region& region);
    void clearDirty();
    // Paints the widget and its children that meet the region, in z order.
    void paintTree(Canvas& canvas, const GP::Region& region);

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

protected:
    // The widget and its subtree are restyled and repainted by the next update pass.
    void markSubtreeStyleDirty();

private:
    friend class Pane;
    void setFlag(std::uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    // The subtree loses its pane without being told (the pane is going away).
    void losePaneSilently();

    std::function<void(const UIA::MouseEventData&)> m_dragStart;
    std::function<bool(std::int32_t)> m_dragPermission;
    vt::symbol m_id;
    Widget* m_parent = nullptr;
    std::vector<std::shared_ptr<Widget>> m_children;
    std::vector<std::shared_ptr<Widget>> m_zOrderedChildren;
    Pane* m_pane = nullptr;
    GP::Point m_position;
    GP::Point m_absolutePosition;
    std::int32_t m_zIndex = 0;
    GP::Rect m_clippedRect;
    std::int32_t m_pendingTicks = 0;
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

// A widget whose drawing and post-layout step are functions: the painter gets the widget as T and
// the paint context, the after-layout function the widget.
template <class T> class WidgetTemplate : public Widget {
public:
    using Painter = std::function<void(T&, PaintContext&)>;
    using AfterLayout = std::function<void(T&)>;

    void paint(PaintContext& context) override
    {
        if (m_painter)
            m_painter(static_cast<T&>(*this), context);
    }
    void afterLayout() override
    {
        if (m_afterLayout)
            m_afterLayout(static_cast<T&>(*this));
    }
    // Repaints with the new painter.
    void setPainter(Painter painter)
    {
        m_painter = std::move(painter);
        invalidate();
    }
    // Relays out with the new function.
    void setAfterLayout(AfterLayout afterLayout)
    {
        m_afterLayout = std::move(afterLayout);
        markDirty();
    }

private:
    Painter m_painter;
    AfterLayout m_afterLayout;
};

}  // namespace VT::VWL
