#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace assets {

Rgba mix(Rgba a, Rgba b, double t)
{
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * std::clamp(t, 0.0, 1.0)));
    };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

Raster::Raster(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * height)
{
}

std::vector<std::uint8_t> Raster::bytes() const
{
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 4);
    for (const Rgba& p : pixels_) {
        out.push_back(p.r);
        out.push_back(p.g);
        out.push_back(p.b);
        out.push_back(p.a);
    }
    return out;
}

void Raster::blend(int x, int y, Rgba c, double cover)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || cover <= 0) {
        return;
    }
    Rgba& d = at(x, y);
    const double sa = c.a / 255.0 * std::min(cover, 1.0);
    const double da = d.a / 255.0;
    const double oa = sa + da * (1 - sa);
    if (oa <= 0) {
        d = Rgba{};
        return;
    }
    auto channel = [&](std::uint8_t s, std::uint8_t dd) {
        return static_cast<std::uint8_t>(std::lround((s * sa + dd * da * (1 - sa)) / oa));
    };
    d = Rgba{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b),
             static_cast<std::uint8_t>(std::lround(oa * 255))};
}

namespace {
constexpr int samples = 4;

double coverage(const std::function<bool(double, double)>& inside, int x, int y)
{
    int n = 0;
    for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
            if (inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)) {
                ++n;
            }
        }
    }
    return static_cast<double>(n) / (samples * samples);
}
}  // namespace

void Raster::fill(const std::function<bool(double, double)>& inside, Rgba c, int x0, int y0, int x1, int y1)
{
    fillVertical(inside, c, c, x0, y0, x1, y1);
}

void Raster::fillVertical(const std::function<bool(double, double)>& inside, Rgba top, Rgba bottom, int x0,
                          int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (int y = y0; y < y1; ++y) {
        const Rgba c = y1 - y0 > 1 ? mix(top, bottom, static_cast<double>(y - y0) / (y1 - y0 - 1)) : top;
        for (int x = x0; x < x1; ++x) {
            blend(x, y, c, coverage(inside, x, y));
        }
    }
}

bool insideRoundRect(double px, double py, double x, double y, double w, double h, double r)
{
    if (px < x || py < y || px > x + w || py > y + h) {
        return false;
    }
    const double cx = std::clamp(px, x + r, x + w - r);
    const double cy = std::clamp(py, y + r, y + h - r);
    const double dx = px - cx;
    const double dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

namespace {
int lo(double v) { return static_cast<int>(std::floor(v)) - 1; }
int hi(double v) { return static_cast<int>(std::ceil(v)) + 1; }
}  // namespace

void Raster::roundRect(double x, double y, double w, double h, double r, Rgba c)
{
    roundRectGradient(x, y, w, h, r, c, c);
}

void Raster::roundRectGradient(double x, double y, double w, double h, double r, Rgba top, Rgba bottom)
{
    fillVertical([=](double px, double py) { return insideRoundRect(px, py, x, y, w, h, r); }, top, bottom,
                 lo(x) + 1, lo(y) + 1, hi(x + w) - 1, hi(y + h) - 1);
}

void Raster::roundRectOutline(double x, double y, double w, double h, double r, double t, Rgba c)
{
    fill(
        [=](double px, double py) {
            return insideRoundRect(px, py, x, y, w, h, r) &&
                   !insideRoundRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t, std::max(r - t, 0.0));
        },
        c, lo(x), lo(y), hi(x + w), hi(y + h));
}

void Raster::disc(double cx, double cy, double radius, Rgba c)
{
    fill([=](double px,
             double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius; },
         c, lo(cx - radius), lo(cy - radius), hi(cx + radius), hi(cy + radius));
}

void Raster::ring(double cx, double cy, double radius, double t, Rgba c)
{
    fill(
        [=](double px, double py) {
            const double d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
            return d2 <= radius * radius && d2 >= (radius - t) * (radius - t);
        },
        c, lo(cx - radius), lo(cy - radius), hi(cx + radius), hi(cy + radius));
}

void Raster::line(double x0, double y0, double x1, double y1, double t, Rgba c)
{
    const double half = t / 2;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    fill(
        [=](double px, double py) {
            double u = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
            u = std::clamp(u, 0.0, 1.0);
            const double qx = x0 + u * dx - px;
            const double qy = y0 + u * dy - py;
            return qx * qx + qy * qy <= half * half;
        },
        c, lo(std::min(x0, x1) - half), lo(std::min(y0, y1) - half), hi(std::max(x0, x1) + half),
        hi(std::max(y0, y1) + half));
}

void Raster::polygon(const std::vector<std::pair<double, double>>& points, Rgba c)
{
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const auto& [px, py] : points) {
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
    }
    fill(
        [&points](double px, double py) {
            bool in = false;
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const auto [xi, yi] = points[i];
                const auto [xj, yj] = points[j];
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) {
                    in = !in;
                }
            }
            return in;
        },
        c, lo(minX), lo(minY), hi(maxX), hi(maxY));
}

void Raster::paste(const Raster& other, int x, int y)
{
    for (int j = 0; j < other.height(); ++j) {
        for (int i = 0; i < other.width(); ++i) {
            if (x + i >= 0 && y + j >= 0 && x + i < width_ && y + j < height_) {
                at(x + i, y + j) = other.at(i, j);
            }
        }
    }
}

}  // namespace assets
