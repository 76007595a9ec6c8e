#include "Pictures.h"

#include <cmath>
#include <numbers>

namespace assets {
namespace {

constexpr Rgba ink = rgba(16, 35, 49);
constexpr Rgba accent = rgba(52, 110, 168);
constexpr Rgba white = rgba(255, 255, 255);

// A frame of a strip: drawn on its own, then pasted at its place.
Raster strip(int width, int frameHeight, int frames, const auto& drawFrame)
{
    Raster r(width, frameHeight * frames);
    for (int i = 0; i < frames; ++i) {
        Raster f(width, frameHeight);
        drawFrame(f, i);
        r.paste(f, 0, i * frameHeight);
    }
    return r;
}

// A panel with a one-pixel rim, for nine-slice backgrounds.
Raster panel(int w, int h, double radius, Rgba top, Rgba bottom, Rgba rim)
{
    Raster r(w, h);
    r.roundRectGradient(0, 0, w, h, radius, top, bottom);
    r.roundRectOutline(0, 0, w, h, radius, 1, rim);
    return r;
}

Raster header()
{
    Raster r(609, 38);
    r.roundRectGradient(0, 0, 609, 38, 4, rgba(253, 254, 255), rgba(218, 226, 234));
    r.roundRectOutline(0, 0, 609, 38, 4, 1, rgba(188, 198, 208));
    // An accent line along the bottom edge, inside the rim.
    r.fill([](double, double y) { return y >= 34 && y < 36; }, accent, 3, 34, 606, 36);
    return r;
}

Raster logo()
{
    Raster r(29, 21);
    r.roundRectGradient(0, 0, 29, 21, 4, rgba(72, 132, 192), rgba(40, 92, 146));
    // Three rising bars: the mark of the updater's maker.
    for (int i = 0; i < 3; ++i) {
        const double x = 7 + i * 6;
        const double top = 12 - i * 3.5;
        r.roundRect(x, top, 4, 17 - top, 1, white);
    }
    return r;
}

Raster device()
{
    Raster r(92, 72);
    // A soft shadow under the case.
    r.roundRect(4, 8, 86, 62, 8, rgba(0, 0, 0, 40));
    // The case and its top plate.
    r.roundRectGradient(2, 4, 86, 62, 8, rgba(84, 92, 102), rgba(40, 45, 52));
    r.roundRectGradient(6, 8, 78, 30, 5, rgba(120, 128, 138), rgba(82, 89, 98));
    // Two knobs with their pointers.
    for (double cx : {22.0, 44.0}) {
        r.disc(cx, 23, 9, rgba(28, 31, 36));
        r.disc(cx, 23, 7, rgba(150, 156, 164));
        r.line(cx, 23, cx + 4, 17.5, 2, rgba(28, 31, 36));
    }
    // A fader and its slot.
    r.roundRect(60, 12, 4, 22, 2, rgba(28, 31, 36));
    r.roundRect(56, 18, 12, 6, 2, rgba(200, 204, 210));
    r.roundRect(72, 12, 4, 22, 2, rgba(28, 31, 36));
    r.roundRect(68, 26, 12, 6, 2, rgba(200, 204, 210));
    // Eight pads.
    for (int i = 0; i < 8; ++i) {
        const double x = 10 + i * 9.25;
        r.roundRect(x, 44, 7, 7, 1.5, i == 0 ? rgba(104, 196, 120) : rgba(170, 176, 184));
    }
    // The status light and the USB socket.
    r.disc(12, 58, 2.2, rgba(104, 214, 120));
    r.roundRect(66, 55, 14, 6, 1, rgba(20, 22, 26));
    r.roundRect(68, 56.5, 10, 2, 0.5, rgba(160, 166, 172));
    return r;
}

Raster statusIcon()
{
    return strip(23, 23, 2, [](Raster& f, int i) {
        if (i == 0) {
            f.disc(11.5, 11.5, 11, rgba(60, 150, 72));
            f.line(6.5, 12, 10, 15.5, 2.6, white);
            f.line(10, 15.5, 16.5, 7.5, 2.6, white);
        } else {
            f.disc(11.5, 11.5, 11, rgba(222, 100, 60));
            f.line(11.5, 5.5, 11.5, 13, 2.8, white);
            f.disc(11.5, 17.2, 1.7, white);
        }
    });
}

Raster busyWheel()
{
    return strip(22, 22, 12, [](Raster& f, int step) {
        for (int i = 0; i < 12; ++i) {
            // The spoke at the step's place is the darkest; the others fade behind it.
            const int behind = (step - i + 12) % 12;
            const int alpha = 230 - behind * 17;
            const double angle = i * std::numbers::pi / 6 - std::numbers::pi / 2;
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            f.line(11 + 4.5 * c, 11 + 4.5 * s, 11 + 9 * c, 11 + 9 * s, 2.4, rgba(ink.r, ink.g, ink.b, alpha));
        }
    });
}

// The seven looks of a button: normal, selected, pressed, selected and pressed, under the pointer,
// selected under the pointer, disabled.
Raster button(bool focus)
{
    struct Look {
        Rgba top, bottom, rim, arrow;
    };
    const Look plain[7] = {
        {rgba(252, 253, 254), rgba(224, 230, 236), rgba(166, 177, 188), ink},
        {rgba(240, 246, 252), rgba(210, 224, 238), rgba(112, 150, 190), ink},
        {rgba(206, 214, 222), rgba(232, 236, 240), rgba(140, 152, 164), ink},
        {rgba(196, 212, 228), rgba(226, 234, 242), rgba(96, 134, 176), ink},
        {rgba(255, 255, 255), rgba(236, 241, 246), rgba(120, 150, 180), rgba(70, 100, 122)},
        {rgba(248, 252, 255), rgba(222, 234, 246), rgba(90, 130, 172), rgba(70, 100, 122)},
        {rgba(242, 243, 244), rgba(236, 238, 240), rgba(206, 211, 216), rgba(182, 195, 203)},
    };
    const Look focused[7] = {
        {rgba(236, 245, 253), rgba(190, 214, 240), rgba(60, 116, 176), ink},
        {rgba(226, 240, 253), rgba(178, 206, 236), rgba(48, 104, 164), ink},
        {rgba(170, 198, 228), rgba(214, 230, 246), rgba(48, 98, 152), ink},
        {rgba(160, 190, 224), rgba(206, 224, 244), rgba(40, 90, 146), ink},
        {rgba(246, 251, 255), rgba(204, 224, 246), rgba(72, 130, 190), rgba(70, 100, 122)},
        {rgba(238, 247, 255), rgba(194, 218, 244), rgba(60, 118, 180), rgba(70, 100, 122)},
        {rgba(242, 243, 244), rgba(236, 238, 240), rgba(206, 211, 216), rgba(182, 195, 203)},
    };
    return strip(105, 33, 7, [&](Raster& f, int i) {
        const Look& look = focus ? focused[i] : plain[i];
        f.roundRectGradient(0.5, 0.5, 104, 32, 4, look.top, look.bottom);
        f.roundRectOutline(0.5, 0.5, 104, 32, 4, focus && i != 6 ? 1.6 : 1, look.rim);
        // The forward chevron at the right end.
        f.line(92, 12, 96, 16.5, 1.8, look.arrow);
        f.line(96, 16.5, 92, 21, 1.8, look.arrow);
    });
}

Raster overlay()
{
    Raster r(450, 274);
    r.roundRectGradient(0, 0, 450, 274, 6, rgba(255, 255, 255), rgba(240, 243, 246));
    r.fill([](double, double y) { return y >= 44 && y < 45.5; }, rgba(52, 110, 168, 160), 12, 44, 438, 46);
    r.roundRectOutline(0, 0, 450, 274, 6, 1.5, rgba(150, 162, 174));
    return r;
}

}  // namespace

std::vector<Picture> drawPictures()
{
    std::vector<Picture> out;
    out.push_back({"Bg_Header_FU.png", 1, header()});
    out.push_back({"Logo_VT.png", 1, logo()});
    out.push_back({"Bg_Inner_FU.png", 1,
                   panel(100, 100, 4, rgba(250, 251, 252), rgba(244, 246, 248), rgba(206, 212, 218))});
    out.push_back({"Bg_Content.png", 1,
                   panel(100, 100, 5, rgba(255, 255, 255), rgba(249, 250, 251), rgba(196, 203, 210))});
    out.push_back({"Text_Display.png", 4, strip(100, 18, 4, [](Raster& f, int i) {
                       const Rgba fills[4] = {rgba(255, 255, 255), rgba(226, 244, 228), rgba(252, 230, 225),
                                              rgba(241, 242, 243)};
                       const Rgba rims[4] = {rgba(184, 192, 200), rgba(84, 164, 96), rgba(212, 96, 76),
                                             rgba(214, 218, 222)};
                       f.roundRect(0, 0, 100, 18, 3, fills[i]);
                       f.roundRectOutline(0, 0, 100, 18, 3, 1, rims[i]);
                   })});
    out.push_back({"device.png", 1, device()});
    out.push_back(
        {"Bg_Status.png", 3, strip(100, 51, 3, [](Raster& f, int i) {
             // error, success, notice
             const Rgba tops[3] = {rgba(254, 240, 236), rgba(236, 248, 237), rgba(238, 244, 251)};
             const Rgba bottoms[3] = {rgba(250, 226, 220), rgba(222, 241, 224), rgba(222, 233, 246)};
             const Rgba rims[3] = {rgba(224, 126, 106), rgba(110, 180, 116), rgba(126, 162, 204)};
             f.roundRectGradient(0, 0, 100, 51, 5, tops[i], bottoms[i]);
             f.roundRectOutline(0, 0, 100, 51, 5, 1, rims[i]);
         })});
    out.push_back({"Icon_Big_Status.png", 2, statusIcon()});
    out.push_back({"Busywheel.png", 12, busyWheel()});
    out.push_back({"button_forward_FU.png", 7, button(false)});
    out.push_back({"button_forward_focus_FU.png", 7, button(true)});
    out.push_back({"Bg_Overlay_FU.png", 1, overlay()});
    return out;
}

Raster drawIcon(int size)
{
    const double k = size / 48.0;
    Raster r(size, size);
    r.roundRectGradient(1 * k, 1 * k, 46 * k, 46 * k, 9 * k, rgba(72, 132, 192), rgba(36, 84, 136));
    // A chip with its pins, and the upward arrow of an update over it.
    r.roundRect(12 * k, 26 * k, 24 * k, 14 * k, 2 * k, rgba(230, 236, 242));
    for (int i = 0; i < 4; ++i) {
        r.roundRect((14.5 + i * 5.5) * k, 40 * k, 2.4 * k, 3.5 * k, 0.6 * k, rgba(230, 236, 242));
    }
    r.polygon({{24 * k, 6 * k},
               {35 * k, 17 * k},
               {28 * k, 17 * k},
               {28 * k, 23 * k},
               {20 * k, 23 * k},
               {20 * k, 17 * k},
               {13 * k, 17 * k}},
              white);
    return r;
}

}  // namespace assets
