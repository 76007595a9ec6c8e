#pragma once
// Test pictures and memory for the resampling tests: a destination with guard bytes around it, sources
// allocated to the exact byte (so that the sanitizer sees any read past them), and records built the way the
// library's user builds them, at deliberately misaligned addresses.

#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "common/Kernels.h"
#include "common/Resize.h"
#include "vt/imageresize/ImageResize.h"

namespace VT::ImageResize::testing {

inline constexpr std::uint8_t guardByte = 0xA5;

// Four-channel pixels with `margin` pixels around the picture and `slack` spare bytes at the end of each row.
class Picture {
public:
    Picture(std::int32_t width, std::int32_t height, std::int32_t margin = 0, std::int32_t slack = 0);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t stride() const { return stride_; }
    // Pixel (x, y); x and y may reach into the margin.
    std::uint8_t* at(std::int32_t x, std::int32_t y);
    const std::uint8_t* at(std::int32_t x, std::int32_t y) const;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    void fillRandom(std::mt19937& random);  // margin included
    void fill(std::uint8_t value) { bytes_.assign(bytes_.size(), value); }
    // Every byte outside the picture's rectangle (x, y, w, h) still holds guardByte.
    bool onlyInsideChanged(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;

private:
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t margin_;
    std::int32_t stride_;
    std::vector<std::uint8_t> bytes_;
};

// Caller memory of an exact size, starting `misalignment` bytes past a 64-byte boundary.
class Memory {
public:
    Memory() = default;
    Memory(std::int32_t size, std::int32_t misalignment);
    std::uint8_t* data() { return storage_ ? storage_.get() + offset_ : nullptr; }
    const std::uint8_t* data() const { return storage_ ? storage_.get() + offset_ : nullptr; }
    std::int32_t size() const { return size_; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
    };
    std::unique_ptr<std::uint8_t[], Free> storage_;
    std::int32_t offset_ = 0;
    std::int32_t size_ = 0;
};

// A record and a work buffer for one resize, built through the public size queries.
struct Resizer {
    Interpolation interpolation = Interpolation::nearest;
    Size src;
    Size dst;
    Memory spec;
    Memory buffer;
    Status initStatus = Status::ok;

    const ResizeSpec& record() const { return *resizeSpecIn(spec.data()); }
    // Source pixel under destination pixel (x, y): where src must point for a window at (x, y).
    Point base(Point dstOffset) const;
};

Resizer makeResizer(Interpolation interpolation, Size src, Size dst, std::int32_t misalignment = 0);

// The level sets this processor can run.
bool levelRunnable(int level);

// A resize of the window at dstOffset into dst at dstAt. bottomUp: the source is walked from its last row
// upwards with a negative step, so its row 0 is the picture's last row.
Status runNearest(const DETAIL::KernelSet& kernels, Resizer& r, const Picture& src, Picture& dst,
                  Point dstOffset, Size dstSize, Point dstAt = {0, 0},
                  DETAIL::Streaming streaming = DETAIL::Streaming::automatic, bool bottomUp = false);
Status runLinear(const DETAIL::KernelSet& kernels, Resizer& r, const Picture& src, Picture& dst,
                 Point dstOffset, Size dstSize, BorderType border, Point dstAt = {0, 0},
                 DETAIL::Streaming streaming = DETAIL::Streaming::automatic, bool bottomUp = false);

}  // namespace VT::ImageResize::testing
