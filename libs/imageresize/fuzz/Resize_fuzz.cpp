// Sizes, windows, border types, row strides and store modes from the input: the size queries must refuse what
// does not fit, and every accepted resize must stay inside memory of the reported sizes and give the same
// pixels at every level.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/CpuProbe.h"
#include "common/Dispatch.h"
#include "common/Kernels.h"
#include "common/Resize.h"
#include "common/Tables.h"
#include "vt/imageresize/ImageResize.h"

using namespace VT::ImageResize;

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t word()
    {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | byte();
        return static_cast<std::int32_t>(v);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Memory of exactly `size` bytes, so the sanitizer sees any access past a reported size.
std::unique_ptr<std::uint8_t[]> exact(std::int32_t size)
{
    auto p = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(std::max(size, 1)));
    std::memset(p.get(), 0x5A, static_cast<std::size_t>(std::max(size, 1)));
    return p;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const bool linear = (in.byte() & 1) != 0;
    const Interpolation interpolation = linear ? Interpolation::linear : Interpolation::nearest;

    // Raw sizes: only the size queries see them (nothing is allocated from them).
    {
        const Size src{in.word(), in.word()};
        const Size dst{in.word(), in.word()};
        std::int32_t spec = -1;
        std::int32_t init = -1;
        const Status status = getSpecSize(src, dst, Interpolation{in.word()}, in.byte() & 1, &spec, &init);
        if (status == Status::ok || status == Status::antialiasingIgnored)
            check(spec > 0 && init > 0);
    }

    // Small pictures that are really resized.
    const Size src{1 + in.byte() % 80, 1 + in.byte() % 40};
    const Size dst{1 + in.byte() % 120, 1 + in.byte() % 60};
    std::int32_t specSize = 0;
    std::int32_t initSize = 0;
    if (getSpecSize(src, dst, interpolation, 0, &specSize, &initSize) != Status::ok)
        return 0;
    auto spec = exact(specSize);
    const Status init = linear ? initLinear(src, dst, spec.get()) : initNearest(src, dst, spec.get());
    if (init != Status::ok)
        return 0;
    const Size window{static_cast<std::int32_t>(in.byte()) - 8, static_cast<std::int32_t>(in.byte()) - 8};
    std::int32_t bufferSize = 0;
    const Status sized = getBufferSize(spec.get(), window, 4, &bufferSize);
    if (sized != Status::ok && sized != Status::windowCut)
        return 0;
    auto buffer = exact(bufferSize);
    const Point offset{static_cast<std::int32_t>(in.byte()) - 4, static_cast<std::int32_t>(in.byte()) - 4};
    const BorderType border = static_cast<BorderType>(in.byte());
    // Cache-bypassing stores run only on destination rows whose stride keeps one vector alignment.
    const auto streaming = static_cast<DETAIL::Streaming>(in.byte() % 3);
    const std::int32_t slack = 4 * (in.byte() % 8);

    // An offset outside the destination is refused before any pixel is touched; the pictures' corners stand
    // in for it, so that no pointer is formed outside them.
    const bool inside = offset.x >= 0 && offset.y >= 0 && offset.x < dst.width && offset.y < dst.height;
    // The source with a one-pixel margin only for border types that read beyond it, so that the sanitizer
    // sees any other read outside; src designates the pixel under the window's corner, as the caller computes
    // it.
    const ResizeSpec& record = *resizeSpecIn(spec.get());
    const Point base =
        inside
            ? Point{DETAIL::windowBase(record.horizontal.srcReduced, record.horizontal.dstReduced, offset.x),
                    DETAIL::windowBase(record.vertical.srcReduced, record.vertical.dstReduced, offset.y)}
            : Point{0, 0};
    const std::int32_t margin = linear && border != borderReplicate ? 1 : 0;
    const std::int32_t srcStride = 4 * (src.width + 2 * margin);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(srcStride) * (src.height + 2 * margin));
    for (std::size_t k = 0; k < pixels.size(); ++k)
        pixels[k] = static_cast<std::uint8_t>(in.byte() ^ (k * 37));
    const std::uint8_t* s = pixels.data() + (base.y + margin) * srcStride + 4 * (base.x + margin);

    const std::int32_t dstStride = 4 * dst.width + slack;
    std::vector<std::uint8_t> expected(static_cast<std::size_t>(dstStride) * dst.height, 0xA5);
    auto run = [&](const DETAIL::KernelSet& kernels, std::vector<std::uint8_t>& out, DETAIL::Streaming mode) {
        std::uint8_t* d = out.data() + (inside ? offset.y * dstStride + 4 * offset.x : 0);
        // The window, cut to the record, fits the destination.
        return linear ? DETAIL::resizeLinearWith(kernels, s, srcStride, d, dstStride, offset, window, border,
                                                 spec.get(), buffer.get(), mode)
                      : DETAIL::resizeNearestWith(kernels, s, srcStride, d, dstStride, offset, window,
                                                  spec.get(), buffer.get(), mode);
    };
    const Status want = run(DETAIL::scalarKernels, expected, DETAIL::Streaming::never);
    for (int level = 0; level < DETAIL::levelCount; ++level) {
        const CpuFeatures needed = DETAIL::levelRequirements(level);
        if ((DETAIL::featureMask(DETAIL::hardwareProbe()) & needed) != needed)
            continue;
        std::vector<std::uint8_t> actual(expected.size(), 0xA5);
        check(run(DETAIL::kernelsForLevel(level), actual, streaming) == want);
        check(actual == expected);
    }
    return 0;
}
