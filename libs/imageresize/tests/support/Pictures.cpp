#include "support/Pictures.h"

#include <algorithm>
#include <utility>

#include "common/CpuProbe.h"
#include "common/Dispatch.h"
#include "common/Tables.h"

namespace VT::ImageResize::testing {

Picture::Picture(std::int32_t width, std::int32_t height, std::int32_t margin, std::int32_t slack)
    : width_(width),
      height_(height),
      margin_(margin),
      stride_(4 * (width + 2 * margin) + slack)
{
    const std::size_t rows = static_cast<std::size_t>(height + 2 * margin);
    // The last row ends at the last pixel, so nothing past it is addressable.
    bytes_.assign(rows * stride_ - (margin == 0 ? slack : 0), guardByte);
}

std::uint8_t* Picture::at(std::int32_t x, std::int32_t y)
{
    return bytes_.data() + static_cast<std::ptrdiff_t>(y + margin_) * stride_ + 4 * (x + margin_);
}

const std::uint8_t* Picture::at(std::int32_t x, std::int32_t y) const
{
    return const_cast<Picture*>(this)->at(x, y);
}

void Picture::fillRandom(std::mt19937& random)
{
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : bytes_)
        b = static_cast<std::uint8_t>(byte(random));
}

bool Picture::onlyInsideChanged(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const
{
    for (std::size_t k = 0; k < bytes_.size(); ++k) {
        const auto offset = static_cast<std::ptrdiff_t>(k);
        const std::ptrdiff_t row = offset / stride_ - margin_;
        const std::ptrdiff_t column = offset % stride_ / 4 - margin_;
        const bool pixelByte = offset % stride_ < 4 * (width_ + 2 * margin_);
        const bool inside = pixelByte && row >= y && row < y + h && column >= x && column < x + w;
        if (!inside && bytes_[k] != guardByte)
            return false;
    }
    return true;
}

Memory::Memory(std::int32_t size, std::int32_t misalignment) : offset_(misalignment), size_(size)
{
    // The allocation ends at the last requested byte, so the sanitizer catches any overrun of a reported
    // size.
    const std::size_t bytes = static_cast<std::size_t>(misalignment) + static_cast<std::size_t>(size);
    storage_.reset(static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t{64})));
    std::fill(storage_.get(), storage_.get() + bytes, std::uint8_t{0});
}

Point Resizer::base(Point dstOffset) const
{
    const ResizeSpec& rec = record();
    return {DETAIL::windowBase(rec.horizontal.srcReduced, rec.horizontal.dstReduced, dstOffset.x),
            DETAIL::windowBase(rec.vertical.srcReduced, rec.vertical.dstReduced, dstOffset.y)};
}

Resizer makeResizer(Interpolation interpolation, Size src, Size dst, std::int32_t misalignment)
{
    Resizer r;
    r.interpolation = interpolation;
    r.src = src;
    r.dst = dst;
    std::int32_t specSize = 0;
    std::int32_t initSize = 0;
    r.initStatus = getSpecSize(src, dst, interpolation, 0, &specSize, &initSize);
    if (r.initStatus != Status::ok)
        return r;
    r.spec = Memory(specSize, misalignment);
    r.initStatus = interpolation == Interpolation::nearest ? initNearest(src, dst, r.spec.data())
                                                           : initLinear(src, dst, r.spec.data());
    if (r.initStatus != Status::ok)
        return r;
    std::int32_t bufferSize = 0;
    r.initStatus = getBufferSize(r.spec.data(), dst, 4, &bufferSize);
    r.buffer = Memory(bufferSize, (misalignment * 7) % 64);
    return r;
}

bool levelRunnable(int level)
{
    const DETAIL::CpuProbe& probe = DETAIL::hardwareProbe();
    const CpuFeatures mask = DETAIL::featureMask(probe);
    return (mask & DETAIL::levelRequirements(level)) == DETAIL::levelRequirements(level);
}

namespace {

// Where src points for a window at dstOffset, and the step that walks it.
std::pair<const std::uint8_t*, std::int32_t> sourceOf(const Resizer& r, const Picture& src, Point dstOffset,
                                                      bool bottomUp)
{
    const Point b = r.base(dstOffset);
    if (bottomUp)
        return {src.at(b.x, src.height() - 1 - b.y), -src.stride()};
    return {src.at(b.x, b.y), src.stride()};
}

}  // namespace

Status runNearest(const DETAIL::KernelSet& kernels, Resizer& r, const Picture& src, Picture& dst,
                  Point dstOffset, Size dstSize, Point dstAt, DETAIL::Streaming streaming, bool bottomUp)
{
    const auto [s, step] = sourceOf(r, src, dstOffset, bottomUp);
    return DETAIL::resizeNearestWith(kernels, s, step, dst.at(dstAt.x, dstAt.y), dst.stride(), dstOffset,
                                     dstSize, r.spec.data(), r.buffer.data(), streaming);
}

Status runLinear(const DETAIL::KernelSet& kernels, Resizer& r, const Picture& src, Picture& dst,
                 Point dstOffset, Size dstSize, BorderType border, Point dstAt, DETAIL::Streaming streaming,
                 bool bottomUp)
{
    const auto [s, step] = sourceOf(r, src, dstOffset, bottomUp);
    return DETAIL::resizeLinearWith(kernels, s, step, dst.at(dstAt.x, dstAt.y), dst.stride(), dstOffset,
                                    dstSize, border, r.spec.data(), r.buffer.data(), streaming);
}

}  // namespace VT::ImageResize::testing
