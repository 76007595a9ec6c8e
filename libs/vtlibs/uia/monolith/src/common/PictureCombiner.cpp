#include "vt/uia/PictureCombiner.h"

#include <algorithm>
#include <cstring>

#include "common/CompositeKernels.h"
#include "common/PictureGeometry.h"
#include "vt/uia/Picture.h"
#include "vt/uia/PictureClipScope.h"

namespace VT::UIA {

namespace {

using DETAIL::Area;
using DETAIL::areaOf;
using DETAIL::intersection;

Area targetLimit(const Picture& target) { return DETAIL::drawingLimit(target); }

std::int64_t floorMod(std::int64_t a, std::int64_t m)
{
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

template <class Functor>
void PictureCombiner<Functor>::combinePixels(std::uint32_t* target, std::int32_t targetStride,
                                             const std::uint32_t* sourcePixels, std::int32_t sourceStride,
                                             std::int32_t w, std::int32_t h, const Picture& source)
{
    if (w <= 0 || h <= 0)
        return;
    const DETAIL::BlockJob job{target, targetStride, sourcePixels, sourceStride, w, h};
    const DETAIL::CompositeKernels& kernels = DETAIL::activeCompositeKernels();
    if constexpr (std::is_same_v<Functor, PictureCombinerFunctors::BlendUsingAlpha>) {
        kernels.blend(job);
    } else if constexpr (std::is_same_v<Functor, PictureCombinerFunctors::DyeUsingAlphaMask>) {
        // A dye of alpha 0 changes no pixel: k is 0 everywhere.
        if (m_functor.colour != nullptr && (*m_functor.colour >> 24) != 0)
            kernels.dye(job, *m_functor.colour);
    } else {
        if (!source.hasTransparency()) {
            for (std::int32_t y = 0; y < h; ++y) {
                std::memmove(target + std::ptrdiff_t{y} * targetStride,
                             sourcePixels + std::ptrdiff_t{y} * sourceStride, std::size_t(w) * 4);
            }
        } else if (m_target.isSimpleBlend() || source.isSimpleBlend()) {
            kernels.copySimple(job);
        } else {
            kernels.copyOver(job);
        }
    }
}

namespace {

// Cuts the target area (x, y, w, h) to the limit and the source area it reads, from (sx, sy), to the
// source picture, keeping the two aligned. False when nothing is left.
bool alignedBlock(const Picture& target, const Picture& source, std::int64_t& x, std::int64_t& y,
                  std::int64_t& w, std::int64_t& h, std::int64_t& sx, std::int64_t& sy)
{
    if (w <= 0 || h <= 0)
        return false;
    const Area wanted{x, y, x + w, y + h};
    Area t = intersection(wanted, targetLimit(target));
    if (t.empty())
        return false;
    sx += t.left - wanted.left;
    sy += t.top - wanted.top;
    const Area s{sx, sy, sx + (t.right - t.left), sy + (t.bottom - t.top)};
    const Area cut = intersection(s, areaOf(source.getBounds()));
    if (cut.empty())
        return false;
    x = t.left + (cut.left - s.left);
    y = t.top + (cut.top - s.top);
    w = cut.right - cut.left;
    h = cut.bottom - cut.top;
    sx = cut.left;
    sy = cut.top;
    return true;
}

}  // namespace

template <class Functor>
void PictureCombiner<Functor>::combineRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                           const Picture& source, std::int32_t sx, std::int32_t sy)
{
    std::int64_t bx = x, by = y, bw = w, bh = h, bsx = sx, bsy = sy;
    if (!alignedBlock(m_target, source, bx, by, bw, bh, bsx, bsy))
        return;
    const auto cx = static_cast<std::int32_t>(bx), cy = static_cast<std::int32_t>(by);
    combinePixels(m_target.pixelAt(cx, cy), m_target.getWidth(),
                  source.pixelAt(static_cast<std::int32_t>(bsx), static_cast<std::int32_t>(bsy)),
                  source.getWidth(), static_cast<std::int32_t>(bw), static_cast<std::int32_t>(bh), source);
}

template <class Functor>
void PictureCombiner<Functor>::tileRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                        const Picture& source, std::int32_t sx, std::int32_t sy,
                                        std::int32_t tw, std::int32_t th)
{
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0)
        return;
    // A tile reaching outside the source is cut to it.
    const Area tile =
        intersection(Area{sx, sy, std::int64_t{sx} + tw, std::int64_t{sy} + th}, areaOf(source.getBounds()));
    if (tile.empty())
        return;
    const std::int64_t tileW = tile.right - tile.left, tileH = tile.bottom - tile.top;
    const Area wanted{x, y, std::int64_t{x} + w, std::int64_t{y} + h};
    const Area t = intersection(wanted, targetLimit(m_target));
    if (t.empty())
        return;
    // Clipped tiles keep the phase they would have had unclipped.
    const std::int64_t phaseX = floorMod(t.left - wanted.left, tileW);
    const std::int64_t phaseY = floorMod(t.top - wanted.top, tileH);
    const std::int32_t targetStride = m_target.getWidth(), sourceStride = source.getWidth();
    for (std::int64_t by = t.top, ty = phaseY; by < t.bottom; ty = 0) {
        const std::int64_t bandH = std::min(tileH - ty, t.bottom - by);
        for (std::int64_t bx = t.left, tx = phaseX; bx < t.right; tx = 0) {
            const std::int64_t blockW = std::min(tileW - tx, t.right - bx);
            combinePixels(
                m_target.pixelAt(static_cast<std::int32_t>(bx), static_cast<std::int32_t>(by)), targetStride,
                source.pixelAt(static_cast<std::int32_t>(tile.left + tx),
                               static_cast<std::int32_t>(tile.top + ty)),
                sourceStride, static_cast<std::int32_t>(blockW), static_cast<std::int32_t>(bandH), source);
            bx += blockW;
        }
        by += bandH;
    }
}

template <class Functor>
void PictureCombiner<Functor>::drawAt(std::int32_t x, std::int32_t y, const Picture& source,
                                      std::int32_t frameIndex, const std::optional<GP::Rect>& sourceRect)
{
    const std::int64_t sw = source.getWidth(), sh = source.getHeight();
    // The frame's area; a source rectangle is relative to its corner and cut to it.
    Area frame{0, 0, sw, sh};
    if (source.getAnimations() > 1) {
        const GP::Point corner = source.getFrameCorner(frameIndex);
        frame = Area{corner.x, corner.y, std::int64_t{corner.x} + source.getFrameWidth(),
                     std::int64_t{corner.y} + source.getFrameHeight()};
        if (frame.left >= sw || frame.top >= sh)
            return;
    }
    Area area = frame;
    std::int64_t tx = x, ty = y;
    if (sourceRect) {
        const Area wanted{frame.left + sourceRect->left, frame.top + sourceRect->top,
                          frame.left + std::int64_t{sourceRect->right},
                          frame.top + std::int64_t{sourceRect->bottom}};
        area = intersection(wanted, frame);
        if (area.empty())
            return;
        tx += area.left - wanted.left;
        ty += area.top - wanted.top;
    }
    std::int64_t w = area.right - area.left, h = area.bottom - area.top, sx = area.left, sy = area.top;
    if (!alignedBlock(m_target, source, tx, ty, w, h, sx, sy))
        return;
    combinePixels(m_target.pixelAt(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty)),
                  m_target.getWidth(),
                  source.pixelAt(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)),
                  source.getWidth(), static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), source);
}

namespace {

std::int32_t clampToInt(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

template <class Functor>
void PictureCombiner<Functor>::drawNineSlice(const GP::Rect& rect, const Picture& source,
                                             std::int32_t frameIndex, const std::optional<GP::Rect>& clip)
{
    if (source.getMarginFlags() == 0) {
        if (clip) {
            PictureClipScope scope(m_target, *clip);
            drawAt(rect.left, rect.top, source, frameIndex);
        } else {
            drawAt(rect.left, rect.top, source, frameIndex);
        }
        return;
    }
    const std::int64_t rw = std::int64_t{rect.right} - rect.left, rh = std::int64_t{rect.bottom} - rect.top;
    const auto sameSize = [&](const GP::Rect& r) {
        return std::int64_t{r.right} - r.left == source.getWidth() &&
               std::int64_t{r.bottom} - r.top == source.getHeight();
    };
    if (rw == source.getWidth() && rh == source.getHeight() && (!clip || sameSize(*clip))) {
        const GP::Rect& at = clip ? *clip : rect;
        drawAt(at.left, at.top, source, frameIndex);
        return;
    }
    GP::Point corner{0, 0};
    if (source.getAnimations() > 1) {
        frameIndex = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(frameIndex, 0, std::int64_t{source.getFrameCount()} - 1));
        corner = source.getFrameCorner(frameIndex);
    }
    const std::int32_t fw = source.getFrameWidth(), fh = source.getFrameHeight();
    const Picture::Margins m = source.getMarginsInForce();
    const std::int32_t cw = fw - m.left - m.right, ch = fh - m.top - m.bottom;
    if (cw <= 0 || ch <= 0)
        return;
    const std::uint32_t mask = source.getEmptyRegionMask(frameIndex);
    PictureClipScope scope(m_target, clip ? *clip : rect);

    const std::int32_t fx = corner.x, fy = corner.y;
    // Target edges, kept in int range; the scope keeps everything inside the rectangle or clip.
    const std::int32_t x0 = rect.left, y0 = rect.top;
    const std::int32_t xL = clampToInt(std::int64_t{x0} + m.left), yT = clampToInt(std::int64_t{y0} + m.top);
    const std::int32_t xR = clampToInt(std::int64_t{rect.right} - m.right);
    const std::int32_t yB = clampToInt(std::int64_t{rect.bottom} - m.bottom);
    const std::int32_t midW = clampToInt(std::int64_t{xR} - xL), midH = clampToInt(std::int64_t{yB} - yT);
    const auto skip = [mask](int region) { return ((mask >> region) & 1) != 0; };
    const std::int32_t L = m.left, R = m.right, T = m.top, B = m.bottom;
    const std::int32_t rightX = fx + fw - R, bottomY = fy + T + ch;

    if (T != 0 && L != 0 && !skip(0))
        combineRect(x0, y0, L, T, source, fx, fy);
    if (T != 0 && !skip(1))
        tileRect(xL, y0, midW, T, source, fx + L, fy, cw, T);
    if (T != 0 && R != 0 && !skip(2))
        combineRect(xR, y0, R, T, source, rightX, fy);
    if (L != 0 && !skip(3))
        tileRect(x0, yT, L, midH, source, fx, fy + T, L, ch);
    if (!skip(4))
        tileRect(xL, yT, midW, midH, source, fx + L, fy + T, cw, ch);
    if (R != 0 && !skip(5))
        tileRect(xR, yT, R, midH, source, rightX, fy + T, R, ch);
    if (B != 0 && L != 0 && !skip(6))
        combineRect(x0, yB, L, B, source, fx, bottomY);
    if (B != 0 && !skip(7))
        tileRect(xL, yB, midW, B, source, fx + L, bottomY, cw, B);
    if (B != 0 && R != 0 && !skip(8))
        combineRect(xR, yB, R, B, source, rightX, bottomY);
}

template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
template class PictureCombiner<PictureCombinerFunctors::CopySource>;
template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

void Picture::blendPicture(std::int32_t x, std::int32_t y, const Picture& source, std::int32_t frameIndex,
                           const std::optional<GP::Rect>& sourceRect)
{
    PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>(*this).drawAt(x, y, source, frameIndex,
                                                                            sourceRect);
}

void Picture::copyPicture(std::int32_t x, std::int32_t y, const Picture& source, std::int32_t frameIndex,
                          const std::optional<GP::Rect>& sourceRect)
{
    PictureCombiner<PictureCombinerFunctors::CopySource>(*this).drawAt(x, y, source, frameIndex, sourceRect);
}

void Picture::blendPictureNineSlice(const GP::Rect& rect, const Picture& source, std::int32_t frameIndex,
                                    const std::optional<GP::Rect>& clip)
{
    PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>(*this).drawNineSlice(rect, source, frameIndex,
                                                                                   clip);
}

void Picture::copyPictureNineSlice(const GP::Rect& rect, const Picture& source, std::int32_t frameIndex,
                                   const std::optional<GP::Rect>& clip)
{
    PictureCombiner<PictureCombinerFunctors::CopySource>(*this).drawNineSlice(rect, source, frameIndex, clip);
}

}  // namespace VT::UIA
