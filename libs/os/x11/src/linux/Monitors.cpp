// Monitors from RandR; the X screen alone where RandR is absent.
#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "X11Display.h"

namespace os::x11 {
namespace {

msg::Rect intersect(const msg::Rect& a, const msg::Rect& b)
{
    return msg::Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
}

}  // namespace

std::vector<msg::Monitor> X11Display::monitors()
{
    std::vector<msg::Monitor> out;
    if (!onOwnThread() || lost_ || !randr_) {
        return out;
    }
    if (randr15_) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(dpy_, root_, True, &count);
        for (int i = 0; i < count; ++i) {
            const msg::Rect r{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
            out.push_back(msg::Monitor{r, r});
        }
        if (info) {
            XRRFreeMonitors(info);
        }
    } else if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy_, root_)) {
        for (int i = 0; i < res->ncrtc; ++i) {
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy_, res, res->crtcs[i])) {
                if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
                    const msg::Rect r{crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                                      crtc->y + static_cast<int>(crtc->height)};
                    out.push_back(msg::Monitor{r, r});
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeScreenResources(res);
    }
    const msg::Rect desk = desktopWorkArea();
    for (msg::Monitor& m : out) {
        const msg::Rect w = intersect(m.monitor, desk);
        if (!w.empty()) {
            m.work = w;
        }
    }
    settle();
    return out;
}

msg::Rect X11Display::screen()
{
    if (!onOwnThread() || lost_) {
        return {};
    }
    const msg::Rect whole{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
    if (randr15_) {
        int count = 0;
        msg::Rect primary = whole;
        XRRMonitorInfo* info = XRRGetMonitors(dpy_, root_, True, &count);
        for (int i = 0; i < count; ++i) {
            if (info[i].primary || i == 0) {
                primary =
                    msg::Rect{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
                if (info[i].primary) {
                    break;
                }
            }
        }
        if (info) {
            XRRFreeMonitors(info);
        }
        settle();
        return primary;
    }
    return whole;
}

// The desktop's work area (_NET_WORKAREA of the current desktop), or the whole X screen.
msg::Rect X11Display::desktopWorkArea()
{
    const msg::Rect whole{0, 0, DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
    long desktop = 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, atoms_._NET_CURRENT_DESKTOP, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1 && format == 32) {
        desktop = *reinterpret_cast<long*>(data);
    }
    if (data) {
        XFree(data);
        data = nullptr;
    }
    msg::Rect out = whole;
    if (XGetWindowProperty(dpy_, root_, atoms_._NET_WORKAREA, desktop * 4, 4, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 4 && format == 32) {
        const auto* v = reinterpret_cast<long*>(data);
        const msg::Rect w{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                          static_cast<int>(v[1] + v[3])};
        if (!intersect(w, whole).empty()) {
            out = intersect(w, whole);
        }
    }
    if (data) {
        XFree(data);
    }
    return out;
}

msg::Rect X11Display::workArea()
{
    if (!onOwnThread() || lost_) {
        return {};
    }
    const msg::Rect w = intersect(screen(), desktopWorkArea());
    settle();
    return w.empty() ? screen() : w;
}

}  // namespace os::x11
