// Pictures into surfaces: XPutImage of the 32-bit rows, through shared memory where the server offers it.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Errors.h"
#include "X11Display.h"
#include "os/msg/Window.h"

namespace os::x11 {
namespace {

// The picture's bytes are the server's pixels as they stand: 8 bits per channel at the usual
// places in 32-bit units of the server's byte order, which is the picture's (little-endian).
bool directFormat(::Display* dpy, Visual* visual, int depth)
{
    if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF ||
        ImageByteOrder(dpy) != LSBFirst || (depth != 24 && depth != 32)) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(dpy, &count);
    bool ok = false;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth) {
            ok = formats[i].bits_per_pixel == 32;
        }
    }
    if (formats) {
        XFree(formats);
    }
    return ok;
}

int shiftOf(unsigned long mask)
{
    int s = 0;
    while (mask && ((mask >> s) & 1) == 0) {
        ++s;
    }
    return s;
}

int bitsOf(unsigned long mask)
{
    int b = 0;
    for (unsigned long m = mask >> shiftOf(mask); m & 1; m >>= 1) {
        ++b;
    }
    return b;
}

unsigned long scaleChannel(unsigned int v, unsigned long mask)
{
    const int bits = bitsOf(mask);
    const unsigned long c = bits >= 8 ? static_cast<unsigned long>(v) << (bits - 8) : v >> (8 - bits);
    return (c << shiftOf(mask)) & mask;
}

}  // namespace

void X11Display::dropShm(Surface& s)
{
    if (!s.shm) {
        return;
    }
    if (s.shm->attached) {
        XShmDetach(dpy_, &s.shm->info);
    }
    if (s.shm->image) {
        s.shm->image->data = nullptr;
        XDestroyImage(s.shm->image);
    }
    if (s.shm->info.shmaddr) {
        ::shmdt(s.shm->info.shmaddr);
    }
    s.shm.reset();
}

bool X11Display::putPixels(Surface& s, const msg::PixelView& pixels, int toX, int toY, int w, int h,
                           int fromX, int fromY)
{
    if (w <= 0 || h <= 0) {
        return true;
    }
    const bool direct = directFormat(dpy_, s.visual, s.depth);
    const std::uint8_t* first = pixels.data + static_cast<std::ptrdiff_t>(fromY) * pixels.stride + fromX * 4;

    if (direct && shmAvailable_) {
        if (!s.shm || s.shm->image->width < w || s.shm->image->height < h) {
            dropShm(s);
            auto shm = std::make_unique<ShmBuffer>();
            const int iw = std::max(w, s.width);
            const int ih = std::max(h, s.height);
            shm->image = XShmCreateImage(dpy_, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr,
                                         &shm->info, static_cast<unsigned>(iw), static_cast<unsigned>(ih));
            bool ok = shm->image != nullptr;
            if (ok) {
                shm->info.shmid = ::shmget(
                    IPC_PRIVATE, static_cast<std::size_t>(shm->image->bytes_per_line) * shm->image->height,
                    IPC_CREAT | 0600);
                ok = shm->info.shmid >= 0;
            }
            if (ok) {
                void* addr = ::shmat(shm->info.shmid, nullptr, 0);
                ok = addr != reinterpret_cast<void*>(-1);
                shm->info.shmaddr = shm->image->data = ok ? static_cast<char*>(addr) : nullptr;
            }
            if (ok) {
                shm->info.readOnly = True;
                ErrorTrap trap(dpy_);
                XShmAttach(dpy_, &shm->info);
                ok = !trap.failed();
                shm->attached = ok;
            }
            if (shm->info.shmid >= 0) {
                // The segment lives until both sides detach.
                ::shmctl(shm->info.shmid, IPC_RMID, nullptr);
            }
            s.shm = std::move(shm);
            if (!ok) {
                // A remote server cannot share memory: every later blit goes through the socket.
                dropShm(s);
                shmAvailable_ = false;
            }
        }
        if (s.shm) {
            XImage* image = s.shm->image;
            for (int row = 0; row < h; ++row) {
                std::memcpy(image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line,
                            first + static_cast<std::ptrdiff_t>(row) * pixels.stride,
                            static_cast<std::size_t>(w) * 4);
            }
            XShmPutImage(dpy_, s.xid, s.gc, image, 0, 0, toX, toY, static_cast<unsigned>(w),
                         static_cast<unsigned>(h), False);
            // The next blit rewrites the segment: the server must have read it by then.
            XSync(dpy_, False);
            return true;
        }
    }

    if (direct && pixels.stride % 4 == 0) {
        XImage* image =
            XCreateImage(dpy_, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0,
                         const_cast<char*>(reinterpret_cast<const char*>(first)), static_cast<unsigned>(w),
                         static_cast<unsigned>(h), 32, static_cast<int>(pixels.stride));
        if (!image) {
            return false;
        }
        image->byte_order = LSBFirst;
        XPutImage(dpy_, s.xid, s.gc, image, 0, 0, toX, toY, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
        image->data = nullptr;  // the picture's, not the image's
        XDestroyImage(image);
        return true;
    }

    // Any other visual: converted pixel by pixel into an image of the server's own format.
    XImage* image = XCreateImage(dpy_, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
    if (!image) {
        return false;
    }
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * h));
    if (!image->data) {
        XDestroyImage(image);
        return false;
    }
    const unsigned long rm = s.visual->red_mask, gm = s.visual->green_mask, bm = s.visual->blue_mask;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = first + static_cast<std::ptrdiff_t>(y) * pixels.stride;
        for (int x = 0; x < w; ++x, p += 4) {
            XPutPixel(image, x, y, scaleChannel(p[2], rm) | scaleChannel(p[1], gm) | scaleChannel(p[0], bm));
        }
    }
    XPutImage(dpy_, s.xid, s.gc, image, 0, 0, toX, toY, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XDestroyImage(image);
    return true;
}

bool X11Display::blit(msg::WindowHandle window, const msg::PixelView& pixels, const msg::Rect& to,
                      msg::Point from)
{
    Surface* s = find(window);
    if (!s || lost_ || !pixels.data) {
        return false;
    }
    // Clipped to the client area and to the source.
    int x0 = std::max(to.left, 0), y0 = std::max(to.top, 0);
    int x1 = std::min(to.right, s->width), y1 = std::min(to.bottom, s->height);
    int fx = from.x + (x0 - to.left), fy = from.y + (y0 - to.top);
    if (fx < 0) {
        x0 -= fx;
        fx = 0;
    }
    if (fy < 0) {
        y0 -= fy;
        fy = 0;
    }
    x1 = std::min(x1, x0 + (pixels.width - fx));
    y1 = std::min(y1, y0 + (pixels.height - fy));
    const bool ok = x1 <= x0 || y1 <= y0 || putPixels(*s, pixels, x0, y0, x1 - x0, y1 - y0, fx, fy);
    settle();
    return ok;
}

bool X11Display::stretchBlit(msg::WindowHandle window, const msg::PixelView& pixels, const msg::Rect& to,
                             const msg::Rect& from)
{
    Surface* s = find(window);
    if (!s || lost_ || !pixels.data) {
        return false;
    }
    const int dw = to.right - to.left, dh = to.bottom - to.top;
    const msg::Rect src{std::max(from.left, 0), std::max(from.top, 0), std::min(from.right, pixels.width),
                        std::min(from.bottom, pixels.height)};
    const int sw = src.right - src.left, sh = src.bottom - src.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return true;
    }
    // Each destination pixel averages the source pixels it covers (bilinear when enlarging).
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(dw) * dh * 4);
    const double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
    auto at = [&](int x, int y) {
        return pixels.data + static_cast<std::ptrdiff_t>(src.top + y) * pixels.stride + (src.left + x) * 4;
    };
    for (int y = 0; y < dh; ++y) {
        const double sy0 = y * fy, sy1 = (y + 1) * fy;
        for (int x = 0; x < dw; ++x) {
            const double sx0 = x * fx, sx1 = (x + 1) * fx;
            double acc[4] = {0, 0, 0, 0}, total = 0;
            if (fx <= 1 && fy <= 1) {
                const double cx = std::clamp((x + 0.5) * fx - 0.5, 0.0, sw - 1.0);
                const double cy = std::clamp((y + 0.5) * fy - 0.5, 0.0, sh - 1.0);
                const int ix = static_cast<int>(cx), iy = static_cast<int>(cy);
                const int jx = std::min(ix + 1, sw - 1), jy = std::min(iy + 1, sh - 1);
                const double ax = cx - ix, ay = cy - iy;
                const std::pair<const std::uint8_t*, double> taps[4] = {{at(ix, iy), (1 - ax) * (1 - ay)},
                                                                        {at(jx, iy), ax * (1 - ay)},
                                                                        {at(ix, jy), (1 - ax) * ay},
                                                                        {at(jx, jy), ax * ay}};
                for (const auto& [p, wgt] : taps) {
                    for (int c = 0; c < 4; ++c) {
                        acc[c] += p[c] * wgt;
                    }
                }
                total = 1;
            } else {
                for (int yy = static_cast<int>(sy0); yy < std::min(sh, static_cast<int>(std::ceil(sy1)));
                     ++yy) {
                    const double wy = std::min<double>(yy + 1, sy1) - std::max<double>(yy, sy0);
                    for (int xx = static_cast<int>(sx0); xx < std::min(sw, static_cast<int>(std::ceil(sx1)));
                         ++xx) {
                        const double wgt = wy * (std::min<double>(xx + 1, sx1) - std::max<double>(xx, sx0));
                        const std::uint8_t* p = at(xx, yy);
                        for (int c = 0; c < 4; ++c) {
                            acc[c] += p[c] * wgt;
                        }
                        total += wgt;
                    }
                }
            }
            std::uint8_t* d = &scaled[(static_cast<std::size_t>(y) * dw + x) * 4];
            for (int c = 0; c < 4; ++c) {
                d[c] = static_cast<std::uint8_t>(std::lround(total > 0 ? acc[c] / total : 0));
            }
        }
    }
    const msg::PixelView view{scaled.data(), dw, dh, static_cast<std::ptrdiff_t>(dw) * 4};
    return blit(window, view, to, msg::Point{0, 0});
}

bool X11Display::updateLayered(msg::WindowHandle window, const msg::PixelView& premultiplied)
{
    Surface* s = find(window);
    if (!s || lost_ || !s->spec.layered || !premultiplied.data) {
        return false;
    }
    if (premultiplied.width != s->width || premultiplied.height != s->height) {
        s->width = premultiplied.width;
        s->height = premultiplied.height;
        XResizeWindow(dpy_, s->xid, static_cast<unsigned>(s->width), static_cast<unsigned>(s->height));
        msg::setClientSize(window, s->width, s->height);
    }
    // On an ARGB visual the alpha reaches a compositing desktop; on any other the picture is opaque.
    const bool ok = putPixels(*s, premultiplied, 0, 0, premultiplied.width, premultiplied.height, 0, 0);
    settle();
    return ok;
}

}  // namespace os::x11
