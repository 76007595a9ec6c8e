// The pane's update passes, the collection of the dirty region and drawing into a canvas.
#include "vt/vwl/Canvas.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {
bool meets(const GP::Region& region, const GP::Rect& rect)
{
    return !rect.isEmpty() && region.rectInRegion(rect) != GP::Region::outside;
}
}  // namespace

std::uint32_t Pane::runUpdatePasses(const GP::Rect& clip, GP::Region& region)
{
    std::uint32_t seen = m_dirty.exchange(0);
    int passes = 0;
    while ((seen & dirtyUpdate) && passes < maxUpdatePasses) {
        const std::shared_ptr<Widget> root = m_root;
        if (!root)
            break;
        root->update(this, clip, region);
        ++passes;
        seen &= ~dirtyUpdate;
        seen |= m_dirty.exchange(0);
    }
    // A tree that keeps asking for updates gets no more in this call; what it asked to repaint
    // meanwhile is still collected (clearing the whole word here would lose that repaint).
    seen &= ~dirtyUpdate;
    return seen;
}

void Pane::paint(GP::Region& region)
{
    const std::shared_ptr<Widget> root = m_root;
    if (!root)
        return;
    const GP::Rect bounds = getBounds();
    const std::uint32_t seen = runUpdatePasses(bounds, region);
    if (seen & dirtyAreas) {
        const std::vector<std::shared_ptr<Widget>> overlays = m_overlays;
        for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
            (*it)->collectDirty(region);
        root->collectDirty(region);
    }
    GP::Region::intersect(region, region, GP::Region(bounds));
}

void Pane::draw(Canvas& canvas, const GP::Region& region, int what)
{
    const std::shared_ptr<Widget> root = m_root;
    if (!root)
        return;
    m_scale = canvas.getScale();
    GP::Region all;
    const GP::Region* target = &region;
    if (region.isEmpty()) {
        all.setRect(GP::Rect{0, 0, root->getSize().width, root->getSize().height});
        target = &all;
    }
    const GP::Rect rootClip = root->getClippedRect();
    canvas.resetClip();
    canvas.resetOrigin();
    if (what != drawOverlays) {
        // Overwritten, not blended: transparent black over the old pixels would leave them.
        for (GP::Rect r : target->rectangles()) {
            r.intersect(rootClip);
            if (!r.isEmpty())
                canvas.writeRect(r, 0);
        }
    }
    if ((what == drawTree || what == drawAll) && meets(*target, rootClip))
        root->paintTree(canvas, *target);
    if (what == drawOverlays || what == drawAll) {
        const std::vector<std::shared_ptr<Widget>> overlays = m_overlays;
        for (const std::shared_ptr<Widget>& overlay : overlays) {
            if (meets(*target, overlay->getClippedRect()))
                overlay->paintTree(canvas, *target);
        }
    }
    if ((root->getFlags() & Widget::flagDrawable) && root->isEffectivelyVisible() &&
        (root->getFlags() & Widget::flagGeometryChanged)) {
        root->geometryChanged();
        root->m_flags &= ~Widget::flagGeometryChanged;
    }
}

}  // namespace VT::VWL
