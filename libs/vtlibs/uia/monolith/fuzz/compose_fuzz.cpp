// Composes random pictures, frames, margins and clips. Invariant: no pixel outside the active clip changes,
// and no byte outside any picture is touched (AddressSanitizer).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vt/uia/Picture.h"
#include "vt/uia/PictureCombiner.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::uint32_t u32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    // Mostly small values around the pictures, sometimes anything at all.
    std::int32_t coordinate()
    {
        const std::uint8_t kind = byte();
        if (kind < 200)
            return static_cast<std::int32_t>(byte()) - 100;
        return static_cast<std::int32_t>(u32());
    }
    float real()
    {
        const std::uint8_t kind = byte();
        if (kind < 220)
            return static_cast<float>(static_cast<std::int32_t>(byte()) - 100) / 4.0f;
        const std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;  // NaN and infinities included
    }
    bool done() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

void makePicture(VT::UIA::Picture& p, Input& in)
{
    const std::int32_t w = in.byte() % 48, h = in.byte() % 48;
    if (!p.resize(w, h, true))
        std::abort();
    // Pixels from a seed, so that the input's bytes go to the operations: transparent, opaque and
    // translucent pixels in proportions the input chooses.
    std::uint32_t state = in.u32() | 1;
    const std::uint8_t transparent = in.byte(), opaque = in.byte();
    for (std::int32_t i = 0; i < w * h; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const std::uint8_t kind = static_cast<std::uint8_t>(state >> 24);
        p.getPixels()[i] = kind < transparent / 2                ? (state & 0xFFFFFF)
                           : kind < transparent / 2 + opaque / 2 ? 0xFF000000u | state
                                                                 : state;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VT::UIA;
    Input in(data, size);
    Picture target, source;
    makePicture(target, in);
    makePicture(source, in);
    source.setHasTransparency((in.byte() & 1) != 0);
    source.setSimpleBlend((in.byte() & 7) == 0);
    target.setSimpleBlend((in.byte() & 7) == 0);
    source.setFrameOrientation(in.byte() & 3);
    source.setAnimations(in.byte() < 200 ? in.byte() % 6 : in.u32());
    source.setFixedTopBottom((in.byte() & 1) != 0);
    source.setFixedLeftRight((in.byte() & 1) != 0);
    source.setFixedTop(in.coordinate());
    source.setFixedBottom(in.coordinate());
    source.setFixedLeft(in.coordinate());
    source.setFixedRight(in.coordinate());
    source.updateEmptyRegionMasks();

    while (!in.done()) {
        target.setOrigin(VT::GP::Point{in.coordinate(), in.coordinate()});
        target.setClipRect(VT::GP::Rect{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()});
        const std::vector<std::uint32_t> before(
            target.getPixels(), target.getPixels() + std::ptrdiff_t{target.getWidth()} * target.getHeight());
        const VT::GP::Rect clip = target.getClipRect();
        const VT::GP::Point origin = target.getOrigin();
        const std::int32_t frame = in.byte() < 230 ? in.byte() % 8 : static_cast<std::int32_t>(in.u32());
        const VT::GP::Rect rect{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
        const std::uint32_t colour = in.u32();
        std::optional<VT::GP::Rect> extra;
        if (in.byte() & 1)
            extra = VT::GP::Rect{in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate()};
        switch (in.byte() % 16) {
        case 0:
            target.blendPicture(rect.left, rect.top, source, frame, extra);
            break;
        case 1:
            target.copyPicture(rect.left, rect.top, source, frame, extra);
            break;
        case 2:
            target.blendPictureNineSlice(rect, source, frame, extra);
            break;
        case 3:
            target.copyPictureNineSlice(rect, source, frame, extra);
            break;
        case 4:
            PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>(target, &colour)
                .drawNineSlice(rect, source, frame, extra);
            break;
        case 5:
            PictureCombiner<PictureCombinerFunctors::CopySource>(target).tileRect(
                rect.left, rect.top, rect.right, rect.bottom, source, in.coordinate(), in.coordinate(),
                in.coordinate(), in.coordinate());
            break;
        case 6:
            PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>(target).combineRect(
                rect.left, rect.top, rect.right, rect.bottom, source, in.coordinate(), in.coordinate());
            break;
        case 7:
            target.fillRect(rect.left, rect.top, rect.right, rect.bottom, colour);
            break;
        case 8:
            target.drawLine(rect.left, rect.top, rect.right, rect.bottom, colour);
            break;
        case 9:
            target.drawAntialiasedLine(in.real(), in.real(), in.real(), in.real(), colour);
            break;
        case 10:
            target.drawRectangleFrame(rect.left, rect.top, rect.right, rect.bottom, colour);
            break;
        case 11:
            target.invertRect(rect.left, rect.top, rect.right, rect.bottom);
            break;
        case 12:
            target.drawHorizontalLine(rect.left, rect.top, rect.right, colour);
            break;
        case 13:
            target.drawVerticalLine(rect.left, rect.top, rect.right, colour);
            break;
        case 14:
            target.setPixelClipped(rect.left, rect.top, colour);
            break;
        case 15: {
            const float scale = static_cast<float>(in.byte()) / 32.0f;
            auto copy = source.createScaledCopy(scale, (in.byte() & 1) != 0);
            if (copy->getWidth() > 0 && copy->getHeight() > 0)
                target.blendPicture(rect.left, rect.top, *copy, frame);
            break;
        }
        }
        for (std::int32_t y = 0; y < target.getHeight(); ++y) {
            for (std::int32_t x = 0; x < target.getWidth(); ++x) {
                const bool inside = clip.contains(VT::GP::Point{x - origin.x, y - origin.y});
                if (!inside && before[std::size_t(y) * target.getWidth() + x] !=
                                   target.getPixels()[std::size_t(y) * target.getWidth() + x])
                    std::abort();  // a pixel outside the active clip changed
            }
        }
    }
    return 0;
}
