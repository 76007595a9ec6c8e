#pragma once
// The root of one widget tree: its size, its own stylesheet (or the manager's current one), and the
// hover, capture, focus and input widgets and held buttons that the stylesheet's states read. Input
// routing, ticks and painting come with the rest of the widget layer.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "vt/gp/Symbol.h"

namespace VT::VWL {

class StyleSheet;
class Widget;

class Pane {
public:
    Pane();
    virtual ~Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Attaches the tree, names and sizes the root and marks every widget of it for restyling.
    void setRootWidget(std::shared_ptr<Widget> root, vt::symbol id);
    Widget* getRootWidget() const { return m_root.get(); }
    void setSize(std::int32_t width, std::int32_t height);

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

    // Button codes 1 left, 2 right, 4 middle.
    void setButtonState(int button, bool held);
    bool isButtonHeld(int button) const;

    float getScale() const { return m_scale; }
    void setScale(float scale) { m_scale = scale; }

    // Bit 1: dirty areas to repaint; bit 2: an update pass is needed.
    std::atomic<std::uint32_t>& dirtyWord() { return m_dirty; }

    // Clears every reference to a widget that leaves the pane.
    void forgetWidget(Widget* widget);

private:
    void setFocusTo(Widget* widget);

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    StyleSheet* m_styleSheet = nullptr;
    std::shared_ptr<Widget> m_root;
    Widget* m_hover = nullptr;
    Widget* m_capture = nullptr;
    Widget* m_focus = nullptr;
    Widget* m_input = nullptr;
    std::atomic<std::uint32_t> m_dirty{0};
    std::array<std::uint8_t, 5> m_buttons{};
    float m_scale = 1.0f;
};

}  // namespace VT::VWL
