// A widget's part of the pane's update pass (showing, enabled state, restyling, geometry, layout),
// of the dirty collection and of the paint pass.
#include "vt/vwl/Canvas.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {

bool isSelfOrAncestorOf(const Widget* widget, const Widget* other)
{
    for (const Widget* w = other; w; w = w->getParent()) {
        if (w == widget)
            return true;
    }
    return false;
}

bool meets(const GP::Region& region, const GP::Rect& rect)
{
    return !rect.isEmpty() && region.rectInRegion(rect) != GP::Region::outside;
}

}  // namespace

void Widget::setShown(Pane* pane, bool shown, bool fromParent)
{
    if (pane != m_pane) {
        m_pane = pane;
        m_flags |= flagStyleDirty;
        if (ManagerContainer* container = getManagerContainer())
            container->getStyleSheetManager().dropWidgetCache(this);
    }
    if (fromParent)
        setFlag(flagAncestorsVisible, shown);
    else if (shown && m_parent)
        setFlag(flagAncestorsVisible, (m_parent->m_flags & (flagVisible | flagAncestorsVisible)) == 5);
    if (shown != isShown()) {
        if (!shown && m_pane && isSelfOrAncestorOf(this, m_pane->getFocusWidget())) {
            m_pane->setInputWidget(nullptr);
            m_pane->clearFocus();
        }
        setFlag(flagShown, shown);
        visibilityChanged(shown);
        shownChanged(shown);
    }
    // A notification may change the tree: walk a copy.
    const std::vector<std::shared_ptr<Widget>> children = m_children;
    for (const std::shared_ptr<Widget>& child : children) {
        if (!shown || child->isVisible())
            child->setShown(pane, shown, true);
    }
}

void Widget::update(Pane* pane, const GP::Rect& parentClip, GP::Region& paintRegion)
{
    if (m_flags & flagVisible) {
        if (!(m_flags & flagShown))
            setShown(pane, true, false);
        if (m_parent)
            setFlag(flagAncestorsEnabled, (m_parent->m_flags & (flagEnabled | flagAncestorsEnabled)) == 0x30);
        if (m_flags & flagStyleDirty)
            applyStyle();
        zOrderedChildren();
        const bool relayout = m_relayout.exchange(0) != 0;
        if (relayout || (m_parent && (m_parent->m_flags & flagInRelayout))) {
            updateGeometry(parentClip, paintRegion, relayout);
            m_flags |= flagInRelayout | flagGeometryChanged;
        }
        if (m_pendingTicks != 0 && pane) {
            pane->scheduleTick(this, m_pendingTicks);
            m_pendingTicks = 0;
        }
        if (relayout)
            layout();
        const GP::Rect clip = innerClip();
        // Children may be added or removed by a child's layout: index, and hold each one.
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            const std::shared_ptr<Widget> child = m_children[i];
            child->update(pane, clip, paintRegion);
        }
        afterLayout();
        m_flags &= ~flagInRelayout;
        return;
    }
    if (isShown() || m_pane != pane) {
        if (m_parent && m_pane && isSelfOrAncestorOf(this, m_pane->getFocusWidget()))
            m_parent->setFocus();
        setShown(pane, false, false);
    }
}

bool Widget::updateGeometry(const GP::Rect& parentClip, GP::Region& paintRegion, bool recordAreas)
{
    if (m_parent) {
        m_absolutePosition = {
            GP::Rect::wrapAdd(GP::Rect::wrapAdd(m_parent->m_absolutePosition.x, m_parent->m_margins.left),
                              m_position.x),
            GP::Rect::wrapAdd(GP::Rect::wrapAdd(m_parent->m_absolutePosition.y, m_parent->m_margins.top),
                              m_position.y)};
    } else {
        m_absolutePosition = {};
    }
    GP::Rect clipped = getAbsoluteRect();
    clipped.intersect(parentClip);
    if (clipped == m_clippedRect)
        return false;
    if (recordAreas) {
        if (!clipped.isEmpty())
            paintRegion.addRect(clipped);
        if (!m_clippedRect.isEmpty())
            paintRegion.addRect(m_clippedRect);
    }
    m_clippedRect = clipped;
    return true;
}

GP::Rect Widget::innerClip() const
{
    GP::Rect content{GP::Rect::wrapAdd(m_absolutePosition.x, m_margins.left),
                     GP::Rect::wrapAdd(m_absolutePosition.y, m_margins.top),
                     GP::Rect::wrapAdd(m_absolutePosition.x, m_size.width - m_margins.right),
                     GP::Rect::wrapAdd(m_absolutePosition.y, m_size.height - m_margins.bottom)};
    content.intersect(m_clippedRect);
    return content;
}

void Widget::collectDirty(GP::Region& region)
{
    const std::uint32_t bits = m_dirtyBits.exchange(0);
    GP::Region scratch;
    int answer = getDirtyRegion(scratch, bits);
    bool whole = false;
    if (answer == 0) {
        if (bits != 0) {
            answer = 1;
        } else if (!m_oldAreas.isEmpty()) {
            GP::Region old = m_oldAreas;
            old.translate(m_absolutePosition.x, m_absolutePosition.y);
            GP::Region::unite(region, region, old);
        }
    }
    if (answer == 1) {
        const GP::Rect all = getAbsoluteRect();
        if (!all.isEmpty())
            region.addRect(all);
        whole = true;
    } else if (answer == 2 && !scratch.isEmpty()) {
        scratch.translate(m_absolutePosition.x, m_absolutePosition.y);
        GP::Region::unite(region, region, scratch);
    }
    m_oldAreas.clear();
    for (const std::shared_ptr<Widget>& child : m_children) {
        if ((child->m_flags & (flagVisible | flagShown)) == 0)
            continue;
        if (whole)
            child->clearDirty();
        else
            child->collectDirty(region);
    }
}

void Widget::clearDirty()
{
    m_dirtyBits.store(0);
    m_oldAreas.clear();
    for (const std::shared_ptr<Widget>& child : m_children)
        child->clearDirty();
}

void Widget::paintTree(Canvas& canvas, const GP::Region& region)
{
    if (m_clippedRect.isEmpty() || !isEffectivelyVisible() || !(m_flags & flagDrawable))
        return;
    PaintContext context{canvas, region, m_clippedRect, canvas.getScale(), 1};
    auto paintSelf = [&] {
        canvas.setOrigin(m_absolutePosition);
        paint(context);
        canvas.resetClip();
        canvas.resetOrigin();
    };
    if (m_flags & flagPaintBeforeChildren)
        paintSelf();
    for (const std::shared_ptr<Widget>& child : zOrderedChildren()) {
        if (meets(region, child->m_clippedRect))
            child->paintTree(canvas, region);
    }
    if (m_flags & flagPaintAfterChildren) {
        context.phase = 2;
        paintSelf();
    }
}

}  // namespace VT::VWL
