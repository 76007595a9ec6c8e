#pragma once
// A small anti-aliased painter for the program's pictures: straight-alpha RGBA pixels, shapes
// covered by 4 x 4 samples per pixel and blended over what is there. Everything is plain arithmetic
// on the calling machine, so the same drawing gives the same bytes every time.
#include <cstdint>
#include <functional>
#include <vector>

namespace assets {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

constexpr Rgba rgba(int r, int g, int b, int a = 255)
{
    return Rgba{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                static_cast<std::uint8_t>(a)};
}
Rgba mix(Rgba a, Rgba b, double t);

class Raster {
public:
    Raster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    Rgba at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Row-major RGBA bytes.
    std::vector<std::uint8_t> bytes() const;

    // Source-over blending of `c` with coverage `cover` (0..1).
    void blend(int x, int y, Rgba c, double cover);
    // Fills where `inside(x, y)` holds (pixel centres at .5), sampled 4 x 4, within the box.
    void fill(const std::function<bool(double, double)>& inside, Rgba c, int x0, int y0, int x1, int y1);
    // Fills with a colour per pixel row (top-down gradient from `top` to `bottom`) where inside holds.
    void fillVertical(const std::function<bool(double, double)>& inside, Rgba top, Rgba bottom, int x0,
                      int y0, int x1, int y1);

    void roundRect(double x, double y, double w, double h, double r, Rgba c);
    void roundRectGradient(double x, double y, double w, double h, double r, Rgba top, Rgba bottom);
    // A frame `t` wide along the inside of the rounded rectangle.
    void roundRectOutline(double x, double y, double w, double h, double r, double t, Rgba c);
    void disc(double cx, double cy, double radius, Rgba c);
    void ring(double cx, double cy, double radius, double t, Rgba c);
    // A segment with round ends, `t` wide.
    void line(double x0, double y0, double x1, double y1, double t, Rgba c);
    // A closed polygon (even-odd rule).
    void polygon(const std::vector<std::pair<double, double>>& points, Rgba c);

    // Copies `other` in at (x, y).
    void paste(const Raster& other, int x, int y);

private:
    int width_;
    int height_;
    std::vector<Rgba> pixels_;
};

bool insideRoundRect(double px, double py, double x, double y, double w, double h, double r);

}  // namespace assets
