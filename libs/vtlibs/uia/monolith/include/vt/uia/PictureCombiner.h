#pragma once
// Draws one frame of a source picture, or a rectangle within it, into a target picture: at a point at its
// natural size, or as a nine-slice whose corners keep their size while edges and centre are tiled. The
// functor is the per-pixel rule. Source areas are kept inside the source picture and drawing inside the
// target's clip (or its bounds when no clip is active).
#include <cstdint>
#include <optional>
#include <type_traits>

#include "vt/gp/Rect.h"

namespace VT::UIA {

class Picture;

namespace PictureCombinerFunctors {

// Source colour over the target by k = source alpha x target alpha; the target keeps its alpha.
struct BlendUsingAlpha {};
// The source as it is (opaque source), by the simple rule (simple-blend flag) or straight-alpha over.
struct CopySource {};
// The source's alpha as a mask through which the dye colour is painted; the target keeps its alpha.
struct DyeUsingAlphaMask {
    const std::uint32_t* colour = nullptr;  // 0xAARRGGBB, owned by the caller
};

}  // namespace PictureCombinerFunctors

template <class Functor> class PictureCombiner {
public:
    explicit PictureCombiner(Picture& target) requires(
        !std::is_same_v<Functor, PictureCombinerFunctors::DyeUsingAlphaMask>)
        : m_target(target)
    {
    }
    // A template, so that an explicit instantiation for another rule never forms its initialiser.
    template <class F = Functor>
    PictureCombiner(Picture& target, const std::uint32_t* colour) requires(
        std::is_same_v<F, PictureCombinerFunctors::DyeUsingAlphaMask>)
        : m_target(target),
          m_functor{colour}
    {
    }
    PictureCombiner(const PictureCombiner&) = delete;
    PictureCombiner& operator=(const PictureCombiner&) = delete;
    virtual ~PictureCombiner() = default;

    // The frame (limited to the last one), or sourceRect relative to the frame's corner, with its top-left
    // corner at (x, y).
    void drawAt(std::int32_t x, std::int32_t y, const Picture& source, std::int32_t frameIndex,
                const std::optional<GP::Rect>& sourceRect = std::nullopt);
    // The frame stretched over rect as a nine-slice, limited to clip when one is given, else to rect. A
    // source without margins is drawn once at rect's corner.
    void drawNineSlice(const GP::Rect& rect, const Picture& source, std::int32_t frameIndex,
                       const std::optional<GP::Rect>& clip = std::nullopt);
    // The rule over the target rectangle (x, y, w, h), reading the source from (sx, sy) on.
    void combineRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Picture& source,
                     std::int32_t sx, std::int32_t sy);
    // The target rectangle filled with repetitions of the source tile (sx, sy, tw, th); a clip keeps the
    // phase the tiles would have unclipped.
    void tileRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Picture& source,
                  std::int32_t sx, std::int32_t sy, std::int32_t tw, std::int32_t th);
    // The rule over w x h pixels; both blocks lie inside their pictures.
    void combinePixels(std::uint32_t* target, std::int32_t targetStride, const std::uint32_t* sourcePixels,
                       std::int32_t sourceStride, std::int32_t w, std::int32_t h, const Picture& source);

private:
    Picture& m_target;
    Functor m_functor{};
};

extern template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
extern template class PictureCombiner<PictureCombinerFunctors::CopySource>;
extern template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

}  // namespace VT::UIA
