#include "vt/vwl/Pane.h"

#include <algorithm>

#include "vt/vwl/Widget.h"

namespace VT::VWL {

Pane::Pane() = default;

Pane::~Pane()
{
    if (m_root)
        m_root->losePaneSilently();
    for (const std::shared_ptr<Widget>& overlay : m_overlays)
        overlay->losePaneSilently();
}

void Pane::invalidateAll()
{
    if (m_root)
        m_root->invalidate();
}

void Pane::raiseDirty(std::uint32_t bits)
{
    if (m_dirty.fetch_or(bits) == 0 && bits != 0)
        workArrived();
}

void Pane::replaceDirty(std::uint32_t bits)
{
    if (m_dirty.exchange(bits) == 0 && bits != 0)
        workArrived();
}

void Pane::dropOverlays()
{
    // Leaving its parent takes an overlay off the stack; one without a parent is taken off here.
    while (!m_overlays.empty()) {
        const std::shared_ptr<Widget> overlay = m_overlays.back();
        if (Widget* parent = overlay->getParent()) {
            const auto& siblings = parent->getChildren();
            parent->removeChild(std::find(siblings.begin(), siblings.end(), overlay));
        }
        removeOverlay(overlay.get());
    }
}

void Pane::setRootWidget(std::shared_ptr<Widget> root, vt::symbol id)
{
    dropOverlays();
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
    updateNow();
}

void Pane::updateNow()
{
    const std::shared_ptr<Widget> root = m_root;
    if (!root)
        return;
    GP::Region scratch;
    runUpdatePasses(GP::Rect{0, 0, 100, 100}, scratch);
    root->markDirty();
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
    dropOverlays();
}

std::int32_t Pane::setting(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(m_settings.size()))
        return 0;
    return m_settings[static_cast<std::size_t>(index)];
}

void Pane::showFileDialog(std::int32_t, const std::string&, const std::string&,
                          FileDialogCompletion completion)
{
    completion = nullptr;
}

void Pane::setHoverWidget(const std::shared_ptr<Widget>& widget) { setHoverTo(widget.get()); }

void Pane::setHoverTo(Widget* w)
{
    if (w == m_hover)
        return;
    if (m_hover && (m_hover->getFlags() & Widget::flagHoverSensitive))
        m_hover->invalidate();
    m_hover = w;
    if (w && (w->getFlags() & Widget::flagHoverSensitive) && w->isEffectivelyEnabled())
        w->invalidate();
}

void Pane::setCaptureWidget(const std::shared_ptr<Widget>& widget) { setCaptureTo(widget.get()); }

void Pane::setCaptureTo(Widget* w)
{
    if (w == m_capture)
        return;
    if (m_capture)
        m_capture->invalidate();
    m_capture = w;
    if (w)
        w->invalidate();
}

void Pane::setFocus(const std::shared_ptr<Widget>& widget)
{
    setFocusTo(widget.get());
    if (widget && m_focus)
        focusChanged();
}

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
    inputWidgetChanged(m_input != nullptr);
    if (old) {
        old->invalidate();
        old->inputChanged();
    }
    if (Widget* now = m_input) {
        setFocus(now->weak_from_this().lock());
        now->invalidate();
        now->inputChanged();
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

void Pane::pushOverlay(const std::shared_ptr<Widget>& widget)
{
    if (!widget)
        return;
    const bool wasEmpty = m_overlays.empty();
    std::erase(m_overlays, widget);
    m_overlays.push_back(widget);
    if (wasEmpty)
        m_overlaySignal.emit(true);
}

void Pane::removeOverlay(Widget* widget)
{
    const auto found = std::find_if(m_overlays.begin(), m_overlays.end(),
                                    [widget](const std::shared_ptr<Widget>& o) { return o.get() == widget; });
    if (found == m_overlays.end())
        return;
    // Released after the stack is consistent again: the overlay may be destroyed with it.
    const std::shared_ptr<Widget> keep = *found;
    m_overlays.erase(found);
    if (m_overlays.empty())
        m_overlaySignal.emit(false);
}

void Pane::scheduleTick(Widget* widget, std::int32_t n)
{
    if (widget == nullptr || n <= 0)
        return;
    m_ticks[widget] = n;
    workArrived();
}

void Pane::cancelTick(Widget* widget)
{
    const auto found = m_ticks.find(widget);
    if (found != m_ticks.end())
        found->second = 0;
}

std::int32_t Pane::tickCount(const Widget* widget) const
{
    const auto found = m_ticks.find(const_cast<Widget*>(widget));
    return found == m_ticks.end() ? -1 : found->second;
}

bool Pane::hasPendingTicks() const
{
    return std::any_of(m_ticks.begin(), m_ticks.end(), [](const auto& entry) { return entry.second > 0; });
}

void Pane::tick()
{
    for (auto it = m_ticks.begin(); it != m_ticks.end();) {
        const auto next = std::next(it);
        if (it->second == 0) {
            // Erased only outside every onTick: a running one may hold iterators of this walk.
            if (m_tickDepth == 0)
                m_ticks.erase(it);
        } else if (it->second > 0 && it->first->isEffectivelyVisible()) {
            if (--it->second == 0) {
                struct Depth {
                    std::int32_t& depth;
                    explicit Depth(std::int32_t& d) : depth(d) { ++depth; }
                    ~Depth() { --depth; }
                } depth(m_tickDepth);
                it->first->onTick();
            }
        }
        it = next;
    }
}

void Pane::forgetWidget(Widget* widget)
{
    if (m_entered == widget)
        m_entered = nullptr;
    if (m_root.get() == widget)
        m_root.reset();
    if (m_hover == widget)
        m_hover = nullptr;
    if (m_capture == widget)
        setCaptureTo(nullptr);
    if (m_input == widget)
        m_input = nullptr;
    if (m_focus == widget) {
        m_focus = nullptr;
        if (Widget* parent = widget->getParent())
            setFocus(parent->weak_from_this().lock());
    }
    removeOverlay(widget);
    cancelTick(widget);
}

}  // namespace VT::VWL
