#include "vt/vwl/Pane.h"

#include "vt/vwl/Widget.h"

namespace VT::VWL {

Pane::Pane() = default;

Pane::~Pane()
{
    if (m_root)
        m_root->losePaneSilently();
}

void Pane::setRootWidget(std::shared_ptr<Widget> root, vt::symbol id)
{
    // Held here: leaving the pane releases the pane's own pointer to it.
    if (const std::shared_ptr<Widget> old = m_root)
        old->attachToPane(nullptr);
    m_root = std::move(root);
    if (!m_root)
        return;
    m_root->attachToPane(this);
    m_root->setId(id);
    m_root->setSize(m_width, m_height);
    m_root->markSubtreeStyleDirty();
    m_root->markDirty();
}

void Pane::setSize(std::int32_t width, std::int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    if (m_root) {
        m_root->setSize(width, height);
        m_root->markDirty();
    }
}

void Pane::setHoverWidget(const std::shared_ptr<Widget>& widget)
{
    Widget* w = widget.get();
    if (w == m_hover)
        return;
    if (m_hover && (m_hover->getFlags() & Widget::flagHoverSensitive))
        m_hover->invalidate();
    m_hover = w;
    if (w && (w->getFlags() & Widget::flagHoverSensitive) && w->isEffectivelyEnabled())
        w->invalidate();
}

void Pane::setCaptureWidget(const std::shared_ptr<Widget>& widget)
{
    Widget* w = widget.get();
    if (w == m_capture)
        return;
    if (m_capture)
        m_capture->invalidate();
    m_capture = w;
    if (w)
        w->invalidate();
}

void Pane::setFocus(const std::shared_ptr<Widget>& widget) { setFocusTo(widget.get()); }

void Pane::setFocusTo(Widget* w)
{
    while (w && !(w->getFlags() & Widget::flagFocusable))
        w = w->getParent();
    if (w && w != m_focus) {
        if (m_focus)
            m_focus->invalidate();
        m_focus = w;
        w->invalidate();
    }
}

void Pane::setInputWidget(const std::shared_ptr<Widget>& widget)
{
    Widget* w = widget.get();
    while (w && !(w->getFlags() & Widget::flagTakesInput))
        w = w->getParent();
    if (w == m_input)
        return;
    Widget* old = m_input;
    m_input = (w && w->isEffectivelyEnabled()) ? w : nullptr;
    if (old)
        old->invalidate();
    if (m_input) {
        setFocusTo(m_input);
        m_input->invalidate();
    }
}

void Pane::setButtonState(int button, bool held)
{
    if (button >= 0 && button < static_cast<int>(m_buttons.size()))
        m_buttons[static_cast<std::size_t>(button)] = held ? 1 : 0;
}

bool Pane::isButtonHeld(int button) const
{
    return button >= 0 && button < static_cast<int>(m_buttons.size()) &&
           m_buttons[static_cast<std::size_t>(button)] != 0;
}

void Pane::forgetWidget(Widget* widget)
{
    if (m_root.get() == widget)
        m_root.reset();
    if (m_hover == widget)
        m_hover = nullptr;
    if (m_capture == widget)
        m_capture = nullptr;
    if (m_input == widget)
        m_input = nullptr;
    if (m_focus == widget) {
        m_focus = nullptr;
        if (Widget* parent = widget->getParent())
            setFocusTo(parent);
    }
}

}  // namespace VT::VWL
