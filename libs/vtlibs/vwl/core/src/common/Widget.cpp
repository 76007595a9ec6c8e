#include "vt/vwl/Widget.h"

#include <algorithm>

#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"

namespace VT::VWL {

Widget::Widget() = default;

Widget::~Widget()
{
    for (const std::shared_ptr<Widget>& child : m_children) {
        for (const std::shared_ptr<Widget>& grandChild : child->m_children)
            grandChild->attachToPane(nullptr);
        // Cut first, so that a focus the pane hands to the parent cannot land on this dying widget.
        child->m_parent = nullptr;
        child->dropStyleCaches();
        if (child->m_pane) {
            child->visibilityChanged(false);
            child->m_pane->forgetWidget(child.get());
            child->m_pane = nullptr;
            child->m_flags &= ~flagShown;
        }
    }
    m_children.clear();
    m_zOrderedChildren.clear();
    dropStyleCaches();
    if (m_pane)
        m_pane->forgetWidget(this);
    m_pane = nullptr;
    if (ManagerContainer* container = getManagerContainer())
        container->getStyleSheetManager().forgetWidget(this);
}

void Widget::addChild(std::shared_ptr<Widget> child, vt::symbol id)
{
    if (!child || child.get() == this)
        return;
    child->m_id = id;
    if (Widget* oldParent = child->m_parent) {
        const auto place = std::find(oldParent->m_children.begin(), oldParent->m_children.end(), child);
        oldParent->removeChild(place);
    }
    child->m_parent = this;
    child->attachToPane(m_pane);
    child->markSubtreeStyleDirty();
    // The child's candidates were computed under its old ancestors, if any.
    child->dropStyleCaches();
    if (ManagerContainer* container = getManagerContainer())
        container->getStyleSheetManager().dropWidgetCache(this);
    markDirty();
    m_children.push_back(std::move(child));
    m_zOrderedChildren.clear();
}

bool Widget::removeChild(std::vector<std::shared_ptr<Widget>>::const_iterator place)
{
    if (place == m_children.end())
        return false;
    std::shared_ptr<Widget> child = *place;
    m_children.erase(place);
    m_zOrderedChildren.clear();
    child->attachToPane(nullptr);
    child->m_parent = nullptr;
    markDirty();
    return true;
}

void Widget::attachToPane(Pane* pane)
{
    for (const std::shared_ptr<Widget>& child : m_children)
        child->attachToPane(pane);
    if (pane != m_pane && m_pane) {
        visibilityChanged(false);
        m_pane->forgetWidget(this);
    }
    m_pane = pane;
    m_flags &= ~flagShown;
}

void Widget::losePaneSilently()
{
    for (const std::shared_ptr<Widget>& child : m_children)
        child->losePaneSilently();
    m_pane = nullptr;
}

void Widget::markSubtreeStyleDirty()
{
    m_flags |= flagStyleDirty;
    markDirty();
    for (const std::shared_ptr<Widget>& child : m_children)
        child->markSubtreeStyleDirty();
}

void Widget::setStyle(const char* name)
{
    if (name) {
        m_styleClass = vt::symbol(name, std::char_traits<char>::length(name));
        dropStyleCaches();
    }
    if (!(m_minimumSize == Size{18, 18})) {
        m_minimumSize = {18, 18};
        setSize(m_size.width, m_size.height);
    }
    setSize(m_minimumSize.width, m_minimumSize.height);
    markSubtreeStyleDirty();
    if (ManagerContainer* container = getManagerContainer())
        container->getStyleSheetManager().dropWidgetCache(this);
}

void Widget::setAttribute(const std::string& name, const std::string& value)
{
    const vt::symbol key(name);
    const auto found = m_attributes.find(key);
    if (found != m_attributes.end() && found->second == value)
        return;
    m_attributes[key] = value;
    markSubtreeStyleDirty();
}

const std::string* Widget::getAttribute(vt::symbol name) const
{
    const auto found = m_attributes.find(name);
    return found == m_attributes.end() ? nullptr : &found->second;
}

void Widget::setEnabled(bool enabled)
{
    if (enabled == isEffectivelyEnabled())
        return;
    setFlag(flagEnabled, enabled);
    markDirty();
}

void Widget::setHoverSensitive(bool sensitive)
{
    setFlag(flagHoverSensitive, sensitive);
    if (!sensitive && m_pane && m_pane->getHoverWidget() == this)
        m_pane->setHoverWidget(nullptr);
}

void Widget::setPosition(GP::Point position)
{
    if (position == m_position)
        return;
    if (m_parent && (m_flags & flagDrawable) && (m_parent->m_flags & flagDrawable)) {
        const GP::Point p{m_absolutePosition.x - m_parent->m_absolutePosition.x,
                          m_absolutePosition.y - m_parent->m_absolutePosition.y};
        m_parent->addOldArea(GP::Rect::fromSize(p.x, p.y, m_size.width, m_size.height));
    }
    m_position = position;
    markDirty();
}

void Widget::setSize(std::int32_t width, std::int32_t height)
{
    width = std::max(width, m_minimumSize.width);
    if (m_maximumSize.width > 0)
        width = std::min(width, m_maximumSize.width);
    height = std::max(height, m_minimumSize.height);
    if (m_maximumSize.height > 0)
        height = std::min(height, m_maximumSize.height);
    if (Size{width, height} == m_size)
        return;
    const Size old = m_size;
    m_size = {width, height};
    if (!(m_flags & flagPlacedExplicitly)) {
        requestLayout();
        return;
    }
    if (m_parent && (m_flags & flagDrawable) && (m_parent->m_flags & flagDrawable)) {
        const GP::Point p{m_absolutePosition.x - m_parent->m_absolutePosition.x,
                          m_absolutePosition.y - m_parent->m_absolutePosition.y};
        m_parent->addOldArea(GP::Rect::fromSize(p.x, p.y, old.width, old.height));
    }
    markDirty();
}

void Widget::setWidth(std::int32_t width) { setSize(width, m_size.height); }

void Widget::setHeight(std::int32_t height) { setSize(m_size.width, height); }

void Widget::setMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    const Sides margins{left, top, right, bottom};
    if (margins == m_margins)
        return;
    m_margins = margins;
    markDirty();
}

void Widget::invalidate(std::uint32_t bits)
{
    if (m_pane)
        m_pane->raiseDirty(Pane::dirtyAreas);
    m_dirtyBits.fetch_or(bits == 0 ? 0xFFFFFFFFu : bits);
}

void Widget::markDirty()
{
    if (m_pane)
        m_pane->replaceDirty(Pane::dirtyAreas | Pane::dirtyUpdate);
    m_relayout.store(1);
    invalidate(0);
}

void Widget::requestLayout()
{
    if (m_parent)
        m_parent->markDirty();
    markDirty();
}

void Widget::addOldArea(const GP::Rect& rect)
{
    m_oldAreas.addRect(rect);
    if (m_pane)
        m_pane->raiseDirty(Pane::dirtyAreas);
}

void Widget::setVisible(bool visible)
{
    const bool ownChanged = isVisible() != visible;
    if (ownChanged)
        setFlag(flagVisible, visible);
    bool ancestorsChanged = false;
    if (m_parent) {
        const bool ancestors = (m_parent->m_flags & (flagVisible | flagAncestorsVisible)) == 5;
        ancestorsChanged = ((m_flags & flagAncestorsVisible) != 0) != ancestors;
        setFlag(flagAncestorsVisible, ancestors);
    }
    if (ancestorsChanged || ownChanged)
        requestLayout();
}

void Widget::setFocus()
{
    if (!m_pane)
        return;
    m_pane->setInputWidget(nullptr);
    m_pane->setFocus(weak_from_this().lock());
}

void Widget::scheduleTick(std::int32_t n)
{
    n = std::max(n, 0);
    if (!m_pane) {
        m_pendingTicks = n;
        return;
    }
    if (n == 0) {
        m_pane->cancelTick(this);
        m_pendingTicks = 0;
        return;
    }
    m_pane->scheduleTick(this, n);
}

const std::vector<std::shared_ptr<Widget>>& Widget::zOrderedChildren()
{
    if (m_zOrderedChildren.size() != m_children.size())
        sortChildrenByZ();
    return m_zOrderedChildren;
}

void Widget::sortChildrenByZ()
{
    m_zOrderedChildren = m_children;
    std::stable_sort(m_zOrderedChildren.begin(), m_zOrderedChildren.end(),
                     [](const std::shared_ptr<Widget>& a, const std::shared_ptr<Widget>& b) {
                         return a->m_zIndex < b->m_zIndex;
                     });
}

float Widget::getScale() const { return m_pane ? m_pane->getScale() : 1.0f; }

UIA::Font* Widget::getFont() const
{
    ManagerContainer* container = getManagerContainer();
    return container ? container->getStyleSheetManager().styleRecord(*this).font() : nullptr;
}

bool Widget::hitTestPointer(bool, std::int32_t, std::int32_t) { return false; }

bool Widget::hitTestDrop(bool, std::int32_t, std::int32_t) { return false; }

void Widget::handleWidgetEvent(std::int32_t, void*) {}

void Widget::handleWheel(UIA::WheelEventData& wheel)
{
    if (m_parent)
        m_parent->handleWheel(wheel);
}

bool Widget::handleKey(std::int32_t, void*) { return false; }

int Widget::getDirtyRegion(GP::Region&, std::uint32_t) { return 0; }

void Widget::layoutChildren(std::int32_t direction, std::int32_t spacing)
{
    const std::int32_t w = m_size.width, h = m_size.height;
    const Sides& m = m_margins;
    std::int32_t x = 0, y = 0;
    switch (direction) {
    case Direction::bottomToTop:
        y = h - m.bottom;
        break;
    case Direction::rightToLeft:
        x = w - m.right;
        break;
    case Direction::topToBottom:
    case Direction::leftToRight:
        break;
    default:
        return;
    }
    // Children may resize themselves from setWidth: walk a copy.
    const std::vector<std::shared_ptr<Widget>> children = m_children;
    for (const std::shared_ptr<Widget>& child : children) {
        if (!child->isEffectivelyVisible() || child->isPlacedExplicitly())
            continue;
        const Sides& o = child->m_outerMargins;
        const std::int32_t cw = child->m_size.width, ch = child->m_size.height;
        switch (direction) {
        case Direction::topToBottom:
            child->setPosition({o.left, y + o.top});
            child->setWidth(w - m.right - m.left - o.right - o.left);
            y += o.bottom + o.top + child->m_size.height + spacing;
            break;
        case Direction::bottomToTop:
            y -= o.bottom;
            child->setPosition({o.left, y - ch});
            child->setWidth(w - m.right - m.left - o.right - o.left);
            y = y - ch - o.top - spacing;
            break;
        case Direction::leftToRight:
            child->setPosition({x + o.left, o.top});
            child->setHeight(h - m.bottom - m.top - o.bottom - o.top);
            x += child->m_size.width + o.right + o.left + spacing;
            break;
        case Direction::rightToLeft:
            x -= cw + o.right;
            child->setPosition({x, o.top});
            child->setHeight(h - m.bottom - m.top - o.bottom - o.top);
            x = x - o.left - spacing;
            break;
        }
    }
}

}  // namespace VT::VWL
