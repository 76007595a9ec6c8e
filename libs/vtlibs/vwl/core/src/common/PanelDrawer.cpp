#include "vt/vwl/PanelDrawer.h"

#include <cmath>
#include <vector>

#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"
#include "vt/vwl/Canvas.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/PaintContext.h"
#include "vt/vwl/StyleRecord.h"
#include "vt/vwl/Widget.h"

namespace VT::VWL {

namespace {

// The repainted rectangles within the widget, in its own coordinates.
std::vector<GP::Rect> regionWalk(const PaintContext& context)
{
    std::vector<GP::Rect> out;
    const GP::Point origin = context.canvas.getOrigin();
    const GP::Rect& clipped = context.clippedRect;
    if (context.region.isRectangle() || context.region.firstNode() == nullptr) {
        GP::Rect r = context.region.bounds();
        r.intersect(clipped);
        if (!r.isEmpty()) {
            r.translate(GP::Rect::wrapNeg(origin.x), GP::Rect::wrapNeg(origin.y));
            out.push_back(r);
        }
        return out;
    }
    for (const GP::Region::Node* n = context.region.findIntersecting(nullptr, clipped); n;
         n = context.region.findIntersecting(n, clipped)) {
        GP::Rect r = n->rect;
        r.intersect(clipped);
        if (!r.isEmpty()) {
            r.translate(GP::Rect::wrapNeg(origin.x), GP::Rect::wrapNeg(origin.y));
            out.push_back(r);
        }
    }
    return out;
}

GP::Rect pictureTarget(const Widget& widget, const StyleRecord& record)
{
    const Widget::Size size = widget.getSize();
    GP::Rect target{0, 0, size.width, size.height};
    if (!record.pictureIncludesMargin()) {
        const Widget::Sides& m = widget.getMargins();
        target = {m.left, m.top, size.width - m.right, size.height - m.bottom};
    }
    const GP::Point d = record.pictureDisplacement();
    target.translate(d.x, d.y);
    return target;
}

}  // namespace

StyleRecord* PanelDrawer::styleRecord(const Widget& widget) const
{
    ManagerContainer* container = getManagerContainer();
    return container ? &container->getStyleSheetManager().styleRecord(widget) : nullptr;
}

UIA::Font* PanelDrawer::getFont(const Widget& widget) const
{
    const StyleRecord* record = styleRecord(widget);
    return record ? record->font() : nullptr;
}

void PanelDrawer::paintPanel(Widget& widget, PaintContext& context, const std::string& text)
{
    drawBackground(widget, context);
    drawText(widget, text, context);
}

void PanelDrawer::drawBackground(Widget& widget, PaintContext& context)
{
    const StyleRecord* record = styleRecord(widget);
    if (record == nullptr)
        return;
    Canvas& canvas = context.canvas;
    const Widget::Size size = widget.getSize();
    const GP::Rect whole{0, 0, size.width, size.height};
    const std::vector<GP::Rect> rects = regionWalk(context);
    if (rects.empty())
        return;

    const std::uint32_t background = record->color(roleBackground, false, m_paletteColumn);
    const std::uint32_t border = record->color(roleBackground, true, m_paletteColumn);
    if (background != 0 || border != 0) {
        for (const GP::Rect& r : rects) {
            if (background >> 24)
                canvas.fillRect(r, background);
            if (border >> 24) {
                canvas.setClip(r);
                canvas.drawFrame(whole, border);
                canvas.resetClip();
            }
        }
    }

    const float scale = canvas.getScale();
    if (const UIA::Picture* picture = record->picture().getPicture(scale)) {
        const GP::Rect target = pictureTarget(widget, *record);
        const std::int32_t frame = record->animationIndex();
        for (const GP::Rect& r : rects) {
            canvas.setClip(r);
            if (picture->getMarginFlags() != 0)
                canvas.drawPictureNineSlice(target, *picture, frame, std::nullopt, false);
            else
                canvas.drawPicture({target.left, target.top}, *picture, frame, std::nullopt, false);
            canvas.resetClip();
        }
    }
    if (const UIA::Picture* mask = record->dyeMaskPicture().getPicture(scale)) {
        const GP::Rect target = pictureTarget(widget, *record);
        const std::uint32_t dye = record->color(roleDye, false, m_paletteColumn);
        const std::int32_t frame = record->dyeMaskAnimationIndex();
        for (const GP::Rect& r : rects) {
            canvas.setClip(r);
            canvas.dyePicture(target, dye, *mask, frame, std::nullopt);
            canvas.resetClip();
        }
    }
}

void PanelDrawer::drawText(Widget& widget, const std::string& text, PaintContext& context)
{
    const StyleRecord* record = styleRecord(widget);
    if (record == nullptr)
        return;
    const Widget::Size size = widget.getSize();
    const Widget::Sides& m = widget.getMargins();
    drawTextInRect(widget, text, GP::Rect{m.left, m.top, size.width - m.right, size.height - m.bottom},
                   context, record->alignment());
}

void PanelDrawer::drawTextInRect(Widget& widget, const std::string& text, const GP::Rect& rect,
                                 PaintContext& context, std::uint32_t flags)
{
    const StyleRecord* record = styleRecord(widget);
    if (record == nullptr)
        return;
    const std::uint32_t colour = record->color(roleForeground, false, m_paletteColumn);
    if (colour == 0)
        return;
    UIA::Font* font = record->font();
    if (font == nullptr)
        return;
    const float scale = context.canvas.getScale();
    const GP::Point displacement = record->textDisplacement();
    const std::int32_t available = rect.width() - displacement.x;
    const std::string shown = font->elideText(
        m_shortener, text, static_cast<std::int32_t>(std::lroundf(static_cast<float>(available) * scale)));
    GP::Rect target = rect;
    target.translate(displacement.x, displacement.y);
    for (const GP::Rect& r : regionWalk(context)) {
        context.canvas.setClip(r);
        context.canvas.drawText(shown, target, *font, colour, flags, false);
        context.canvas.resetClip();
    }
}

}  // namespace VT::VWL
