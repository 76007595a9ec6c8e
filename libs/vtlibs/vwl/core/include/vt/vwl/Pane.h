#pragma once
// The root of one widget tree and its connection to the outside: it turns the framework's pointer and
// key events into widget-level events (hit testing, hover, capture, clicks), keeps the hover,
// capture, focus and input widgets, counts down the widgets' tick requests, runs the update pass and
// collects the dirty region, and paints the tree into a canvas. The window services do nothing here;
// a windowing pane gives them meaning. UI thread only.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vt/gp/Rect.h"
#include "vt/gp/Region.h"
#include "vt/gp/Symbol.h"
#include "vt/vwl/Signal.h"

namespace VT::UIA {
class WindowBase;
}

namespace VT::VWL {

class Canvas;
class StyleSheet;
class Widget;

class Pane {
public:
    // Dirty word bits.
    static constexpr std::uint32_t dirtyAreas = 1;
    static constexpr std::uint32_t dirtyUpdate = 2;
    // At most this many update passes run per paint.
    static constexpr int maxUpdatePasses = 5;
    // What Pane::draw paints: 1 the tree, 2 the overlays only (nothing cleared), 3 both.
    static constexpr int drawTree = 1;
    static constexpr int drawOverlays = 2;
    static constexpr int drawAll = 3;
    enum eFileDialog : std::int32_t { dialogOpen = 0, dialogSave = 1, dialogChooseFolder = 2 };
    // A function of the path the user chose (UTF-8).
    using FileDialogCompletion = std::function<void(const std::string& path)>;

    Pane();
    virtual ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    virtual GP::Rect getBounds() const { return GP::Rect{0, 0, m_width, m_height}; }
    virtual void invalidateAll();
    // Window services (cursor handles are the framework's values).
    virtual void setCursor(std::uintptr_t) {}
    virtual void setCursorKind(std::int32_t) {}
    virtual void setCursorPosition(GP::Point) {}
    virtual void resetCursor() {}
    virtual GP::Point paneToScreen(GP::Point point) const { return point; }
    virtual GP::Point paneToWindow(GP::Point point) const { return point; }
    // The update passes with a scratch clip, so that the tree has its styles and sizes at once.
    virtual void updateNow();
    virtual UIA::WindowBase* getWindow() { return nullptr; }
    virtual void startRawCapture() {}
    virtual void stopRawCapture() {}
    virtual std::string getClipboardText() { return std::string(); }
    virtual void setClipboardText(const std::string&) {}
    virtual void setWindowBackReference(std::uintptr_t) {}
    virtual void detachWindow() {}
    virtual void releaseWindowService() {}
    // The plain pane discards the completion without calling it.
    virtual void showFileDialog(std::int32_t kind, const std::string& title, const std::string& initialPath,
                                FileDialogCompletion completion);
    virtual void pushOverlay(const std::shared_ptr<Widget>& widget);
    virtual void removeOverlay(Widget* widget);
    virtual bool handleKey(std::int32_t code, void* data);
    // Pointer events (1000..1099) and keys (1100..1199); nothing else is consumed.
    virtual bool handleEvent(std::int32_t code, void* data);
    virtual void inputWidgetChanged(bool) {}
    virtual void focusChanged() {}
    virtual void clearFocus() {}
    // Told when the pane goes from idle to having work (dirty state or a tick request), so that a host
    // that stopped its tick timer starts it again.
    virtual void workArrived() {}

    // Attaches the tree, names and sizes the root and marks every widget of it for restyling.
    void setRootWidget(std::shared_ptr<Widget> root, vt::symbol id);
    Widget* getRootWidget() const { return m_root.get(); }
    std::shared_ptr<Widget> getRoot() const { return m_root; }
    void setSize(std::int32_t width, std::int32_t height);
    std::int32_t getWidth() const { return m_width; }
    std::int32_t getHeight() const { return m_height; }
    // Timing settings in ticks: 0 the delay before a held button repeats, 1 the repeat interval.
    std::int32_t setting(std::int32_t index) const;

    // Null: the manager's current stylesheet.
    void setStyleSheet(StyleSheet* styleSheet) { m_styleSheet = styleSheet; }
    StyleSheet* getOwnStyleSheet() const { return m_styleSheet; }

    void setHoverWidget(const std::shared_ptr<Widget>& widget);
    void setCaptureWidget(const std::shared_ptr<Widget>& widget);
    // The nearest focusable widget from `widget` up becomes the focus widget.
    void setFocus(const std::shared_ptr<Widget>& widget);
    // The nearest widget that takes input from `widget` up, when it is enabled.
    void setInputWidget(const std::shared_ptr<Widget>& widget);
    Widget* getHoverWidget() const { return m_hover; }
    Widget* getCaptureWidget() const { return m_capture; }
    Widget* getFocusWidget() const { return m_focus; }
    Widget* getInputWidget() const { return m_input; }
    Widget* getEnteredWidget() const { return m_entered; }
    GP::Point getLastPointerPosition() const { return m_lastPointer; }
    void setLastPointerPosition(GP::Point p) { m_lastPointer = p; }
    void setFocusChainEnabled(bool on) { m_focusChain = on ? 1 : 0; }

    // Button codes 1 left, 2 right, 4 middle.
    void setButtonState(int button, bool held);
    bool isButtonHeld(int button) const;

    const std::vector<std::shared_ptr<Widget>>& getOverlays() const { return m_overlays; }
    // Emitted with true when the first overlay is pushed, with false when the last one goes.
    Signal<bool>& overlaySignal() { return m_overlaySignal; }

    float getScale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }

    // Bit 1: dirty areas to repaint; bit 2: an update pass is needed.
    std::atomic<std::uint32_t>& dirtyWord() { return m_dirty; }
    // ORs bits into the dirty word; the first bits of an idle pane are told to the host.
    void raiseDirty(std::uint32_t bits);
    // Exchanges the dirty word with `bits` (what marking a widget dirty does).
    void replaceDirty(std::uint32_t bits);

    // Ticks: a positive count enters or replaces the widget's entry; cancelling zeroes it.
    void scheduleTick(Widget* widget, std::int32_t n);
    void cancelTick(Widget* widget);
    // The widget's count, -1 without an entry.
    std::int32_t tickCount(const Widget* widget) const;
    // Whether some entry still counts down.
    bool hasPendingTicks() const;
    // One tick: counts down the visible widgets' entries and runs the onTick of those that reach 0.
    void tick();

    // Hit testing: overlays from the top, then the root. `claimed`: a hook claimed the point.
    std::shared_ptr<Widget> findWidgetAt(GP::Point point, bool* claimed = nullptr);
    std::shared_ptr<Widget> findDropTargetAt(GP::Point point, bool* claimed = nullptr);
    // Update passes and dirty collection: the region receives what must be redrawn.
    void paint(GP::Region& region);
    // Redraws a region (the root's whole rectangle when empty) into a canvas.
    void draw(Canvas& canvas, const GP::Region& region, int what);

    // Clears every reference to a widget that leaves the pane.
    void forgetWidget(Widget* widget);

protected:
    // Clears the focus widget without asking for another.
    void dropFocusWidget() { m_focus = nullptr; }
    // The update passes; answers the dirty bits seen.
    std::uint32_t runUpdatePasses(const GP::Rect& clip, GP::Region& region);
    void dropOverlays();

private:
    void setFocusTo(Widget* widget);
    void setHoverTo(Widget* widget);
    void setCaptureTo(Widget* widget);
    bool handlePointer(std::int32_t code, void* data);
    void handlePress(Widget* hit, GP::Point relative, std::int32_t modifiers, std::int32_t button,
                     std::int32_t action);
    void updateHover(Widget* widget, std::int32_t modifiers);
    std::shared_ptr<Widget> hitTest(bool drop, GP::Point point, bool* claimed);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    StyleSheet* m_styleSheet = nullptr;
    std::shared_ptr<Widget> m_root;
    std::vector<std::shared_ptr<Widget>> m_overlays;
    Widget* m_hover = nullptr;
    Widget* m_entered = nullptr;
    Widget* m_capture = nullptr;
    std::uint8_t m_doubleClick = 0;
    Widget* m_focus = nullptr;
    Widget* m_input = nullptr;
    std::uint8_t m_focusChain = 1;
    std::atomic<std::uint32_t> m_dirty{0};
    std::array<std::uint8_t, 5> m_buttons{};
    GP::Point m_lastPointer;
    std::map<Widget*, std::int32_t> m_ticks;
    std::int32_t m_tickDepth = 0;
    Signal<bool> m_overlaySignal;
    float m_scale = 1.0f;
    std::array<std::int32_t, 5> m_settings{5, 1, 5, 10, 5};
};

}  // namespace VT::VWL
