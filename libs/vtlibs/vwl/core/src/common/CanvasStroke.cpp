// Lines at drawing scales other than 1: one logical unit wide, stroked and rasterised anti-aliased.
// The grammar of AGG's templates stays in this one translation unit.
#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include "vt/vwl/BackgroundDrawingCanvas.h"

namespace VT::VWL {

void BackgroundDrawingCanvas::strokeLine(double x1, double y1, double x2, double y2, std::uint32_t colour)
{
    UIA::Picture& buffer = *m_buffer;
    const std::int32_t width = buffer.getWidth();
    const std::int32_t height = buffer.getHeight();
    if (width <= 0 || height <= 0 || buffer.getPixels() == nullptr)
        return;
    // The buffer's clip, in buffer pixels: the stroke stays inside it as every other primitive does.
    GP::Rect clip = buffer.isClipActive() ? buffer.getClipRect() : buffer.getBounds();
    clip.translate(m_origin.x, m_origin.y);
    clip.intersect(GP::Rect{0, 0, width, height});
    if (clip.isEmpty())
        return;

    agg::path_storage path;
    path.move_to(x1 + m_origin.x, y1 + m_origin.y);
    path.line_to(x2 + m_origin.x, y2 + m_origin.y);
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(m_scale);
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::round_join);
    stroke.inner_join(agg::inner_round);
    stroke.inner_miter_limit(1.01);

    agg::rendering_buffer rows(reinterpret_cast<agg::int8u*>(buffer.getPixels()),
                               static_cast<unsigned>(width), static_cast<unsigned>(height), width * 4);
    agg::pixfmt_bgra32_plain pixels(rows);
    agg::renderer_base<agg::pixfmt_bgra32_plain> base(pixels);
    base.clip_box(clip.left, clip.top, clip.right - 1, clip.bottom - 1);
    agg::rasterizer_scanline_aa<> rasteriser;
    rasteriser.clip_box(clip.left, clip.top, clip.right, clip.bottom);
    rasteriser.add_path(stroke);
    agg::scanline_u8 scanline;
    const agg::rgba8 c(static_cast<agg::int8u>((colour >> 16) & 0xFF),
                       static_cast<agg::int8u>((colour >> 8) & 0xFF), static_cast<agg::int8u>(colour & 0xFF),
                       static_cast<agg::int8u>(colour >> 24));
    agg::render_scanlines_aa_solid(rasteriser, scanline, base, c);
}

}  // namespace VT::VWL
