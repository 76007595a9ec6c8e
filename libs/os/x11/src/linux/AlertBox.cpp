#include "AlertBox.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Errors.h"
#include "Keyboard.h"
#include "os/msg/Loop.h"
#include "os/msg/Window.h"

namespace os::x11 {
namespace {

constexpr int kMargin = 16;
constexpr int kIconSize = 32;
constexpr int kGap = 12;
constexpr int kMaxTextWidth = 440;
constexpr int kButtonMinWidth = 80;
constexpr int kButtonSpacing = 8;

constexpr unsigned long kFace = 0xF0F0F0, kText = 0x000000, kButton = 0xE1E1E1, kButtonBorder = 0xADADAD,
                        kFocus = 0x0078D7, kPressed = 0xCCE4F7;

const char32_t* labelOf(int answer)
{
    switch (answer) {
    case id::ok:
        return U"OK";
    case id::cancel:
        return U"Cancel";
    case id::abort:
        return U"Abort";
    case id::retry:
        return U"Retry";
    case id::ignore:
        return U"Ignore";
    case id::yes:
        return U"Yes";
    case id::no:
        return U"No";
    default:
        return U"?";
    }
}

std::vector<std::u32string> wrap(const std::u32string& text, AlertFont& font, int maxWidth)
{
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) {
            end = text.size();
        }
        std::u32string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == U'\r') {
            paragraph.pop_back();
        }
        std::u32string line;
        std::size_t i = 0;
        while (i <= paragraph.size()) {
            std::size_t space = paragraph.find(U' ', i);
            if (space == std::u32string::npos) {
                space = paragraph.size();
            }
            const std::u32string word = paragraph.substr(i, space - i);
            const std::u32string candidate = line.empty() ? word : line + U' ' + word;
            if (!line.empty() && font.width(candidate) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            i = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

unsigned long pixel(Visual* visual, unsigned long rgb)
{
    // Alerts run on the default visual, TrueColor on every current server.
    auto place = [](unsigned long mask, unsigned long v) {
        if (!mask) {
            return 0ul;
        }
        int shift = 0;
        while (!((mask >> shift) & 1)) {
            ++shift;
        }
        int bits = 0;
        while ((mask >> (shift + bits)) & 1) {
            ++bits;
        }
        return ((bits >= 8 ? v << (bits - 8) : v >> (8 - bits)) << shift) & mask;
    };
    return place(visual->red_mask, (rgb >> 16) & 0xFF) | place(visual->green_mask, (rgb >> 8) & 0xFF) |
           place(visual->blue_mask, rgb & 0xFF);
}

class AlertBox {
public:
    AlertBox(::Display* dpy, const AlertRequest& request) : dpy_(dpy), request_(request)
    {
        screen_ = DefaultScreen(dpy_);
        visual_ = DefaultVisual(dpy_, screen_);
        font_ = AlertFont::open(dpy_, screen_);
        layout_ = layoutAlert(request_, *font_);
        focused_ = static_cast<int>(request_.defaultButton);
    }
    ~AlertBox()
    {
        if (draw_) {
            XftColorFree(dpy_, visual_, DefaultColormap(dpy_, screen_), &black_);
            XftColorFree(dpy_, visual_, DefaultColormap(dpy_, screen_), &white_);
            XftDrawDestroy(draw_);
        }
        if (gc_) {
            XFreeGC(dpy_, gc_);
        }
        if (window_) {
            XDestroyWindow(dpy_, window_);
        }
    }

    void create()
    {
        const ::Window root = RootWindow(dpy_, screen_);
        int cx = DisplayWidth(dpy_, screen_) / 2, cy = DisplayHeight(dpy_, screen_) / 2;
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(dpy_, "RANDR", &opcode, &event, &error) &&
            XRRQueryExtension(dpy_, &event, &error)) {
            int count = 0;
            if (XRRMonitorInfo* m = XRRGetMonitors(dpy_, root, True, &count)) {
                for (int i = 0; i < count; ++i) {
                    if (m[i].primary || i == 0) {
                        cx = m[i].x + m[i].width / 2;
                        cy = m[i].y + m[i].height / 2;
                    }
                }
                XRRFreeMonitors(m);
            }
        }
        const int x = std::max(0, cx - layout_.width / 2), y = std::max(0, cy - layout_.height / 2);
        XSetWindowAttributes attrs{};
        attrs.background_pixel = pixel(visual_, kFace);
        attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                           ButtonReleaseMask | StructureNotifyMask | PointerMotionMask;
        window_ = XCreateWindow(dpy_, root, x, y, static_cast<unsigned>(layout_.width),
                                static_cast<unsigned>(layout_.height), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWEventMask, &attrs);
        const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
        for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
            XChangeProperty(dpy_, window_, XInternAtom(dpy_, property, False), utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(request_.caption.data()),
                            static_cast<int>(request_.caption.size()));
        }
        const Atom type = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(dpy_, window_, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialog), 1);
        XSizeHints* size = XAllocSizeHints();
        size->flags = PMinSize | PMaxSize | USPosition | PPosition;
        size->x = x;
        size->y = y;
        size->min_width = size->max_width = layout_.width;
        size->min_height = size->max_height = layout_.height;
        XSetWMNormalHints(dpy_, window_, size);
        XFree(size);
        deleteWindow_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        protocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        XSetWMProtocols(dpy_, window_, &deleteWindow_, 1);
        gc_ = XCreateGC(dpy_, window_, 0, nullptr);
        const Colormap colormap = DefaultColormap(dpy_, screen_);
        draw_ = XftDrawCreate(dpy_, window_, visual_, colormap);
        const XRenderColor black{0, 0, 0, 0xFFFF}, white{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        XftColorAllocValue(dpy_, visual_, colormap, &black, &black_);
        XftColorAllocValue(dpy_, visual_, colormap, &white, &white_);
        XMapRaised(dpy_, window_);
        XFlush(dpy_);
    }

    bool done() const { return answer_ != 0; }
    int answer() const { return answer_; }

    void pump()
    {
        while (!answer_ && XPending(dpy_) > 0) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            handle(ev);
        }
        XFlush(dpy_);
    }

private:
    int buttonAt(int x, int y) const
    {
        for (std::size_t i = 0; i < layout_.buttons.size(); ++i) {
            const AlertRect& r = layout_.buttons[i];
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Escape and the close button answer Cancel, or OK when that is the only button.
    int cancelAnswer() const
    {
        for (int b : request_.buttons) {
            if (b == id::cancel) {
                return id::cancel;
            }
        }
        return request_.buttons.size() == 1 && request_.buttons[0] == id::ok ? id::ok : 0;
    }

    void handle(const XEvent& ev)
    {
        switch (ev.type) {
        case Expose:
            if (ev.xexpose.count == 0) {
                draw();
            }
            break;
        case MapNotify:
            XSetInputFocus(dpy_, window_, RevertToParent, CurrentTime);
            break;
        case ButtonPress:
            if (ev.xbutton.button == Button1) {
                pressed_ = buttonAt(ev.xbutton.x, ev.xbutton.y);
                if (pressed_ >= 0) {
                    focused_ = pressed_;
                }
                draw();
            }
            break;
        case ButtonRelease:
            if (ev.xbutton.button == Button1) {
                const int hit = buttonAt(ev.xbutton.x, ev.xbutton.y);
                if (hit >= 0 && hit == pressed_) {
                    answer_ = request_.buttons[static_cast<std::size_t>(hit)];
                }
                pressed_ = -1;
                draw();
            }
            break;
        case KeyPress: {
            KeySym sym = NoSymbol;
            char text[8];
            XLookupString(const_cast<XKeyEvent*>(&ev.xkey), text, sizeof text, &sym, nullptr);
            const int count = static_cast<int>(request_.buttons.size());
            if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
                answer_ = request_.buttons[static_cast<std::size_t>(focused_)];
            } else if (sym == XK_Escape) {
                answer_ = cancelAnswer();
            } else if (sym == XK_Tab || sym == XK_Right || sym == XK_Down) {
                focused_ = (focused_ + 1) % count;
                draw();
            } else if (sym == XK_ISO_Left_Tab || sym == XK_Left || sym == XK_Up) {
                focused_ = (focused_ + count - 1) % count;
                draw();
            }
            break;
        }
        case ClientMessage:
            if (ev.xclient.message_type == protocols_ &&
                static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow_) {
                answer_ = cancelAnswer();
            }
            break;
        default:
            break;
        }
    }

    void drawText(int x, int y, const std::u32string& text, bool light = false)
    {
        font_->draw(draw_, light ? white_ : black_, x, y, text);
    }

    void drawIcon()
    {
        if (layout_.icon.width == 0) {
            return;
        }
        const AlertRect& r = layout_.icon;
        unsigned long colour = 0x1E64C8;
        const char32_t* mark = U"i";
        switch (request_.icon) {
        case AlertIcon::error:
            colour = 0xC42B1C, mark = U"x";
            break;
        case AlertIcon::warning:
            colour = 0xE8A317, mark = U"!";
            break;
        case AlertIcon::question:
            mark = U"?";
            break;
        default:
            break;
        }
        XSetForeground(dpy_, gc_, pixel(visual_, colour));
        if (request_.icon == AlertIcon::warning) {
            XPoint tri[3] = {{static_cast<short>(r.x + r.width / 2), static_cast<short>(r.y)},
                             {static_cast<short>(r.x + r.width), static_cast<short>(r.y + r.height)},
                             {static_cast<short>(r.x), static_cast<short>(r.y + r.height)}};
            XFillPolygon(dpy_, window_, gc_, tri, 3, Convex, CoordModeOrigin);
        } else {
            XFillArc(dpy_, window_, gc_, r.x, r.y, static_cast<unsigned>(r.width),
                     static_cast<unsigned>(r.height), 0, 360 * 64);
        }
        const std::u32string m = mark;
        drawText(r.x + (r.width - font_->width(m)) / 2,
                 r.y + (r.height + font_->ascent() - font_->descent()) / 2 + 2, m,
                 request_.icon != AlertIcon::warning);
    }

    void draw()
    {
        XSetForeground(dpy_, gc_, pixel(visual_, kFace));
        XFillRectangle(dpy_, window_, gc_, 0, 0, static_cast<unsigned>(layout_.width),
                       static_cast<unsigned>(layout_.height));
        drawIcon();
        int y = layout_.textY;
        for (const std::u32string& line : layout_.lines) {
            drawText(layout_.textX, y, line);
            y += layout_.lineHeight;
        }
        for (std::size_t i = 0; i < layout_.buttons.size(); ++i) {
            const AlertRect& b = layout_.buttons[i];
            const bool focus = static_cast<int>(i) == focused_;
            XSetForeground(dpy_, gc_, pixel(visual_, static_cast<int>(i) == pressed_ ? kPressed : kButton));
            XFillRectangle(dpy_, window_, gc_, b.x, b.y, static_cast<unsigned>(b.width),
                           static_cast<unsigned>(b.height));
            XSetForeground(dpy_, gc_, pixel(visual_, focus ? kFocus : kButtonBorder));
            XSetLineAttributes(dpy_, gc_, focus ? 2 : 1, LineSolid, CapButt, JoinMiter);
            XDrawRectangle(dpy_, window_, gc_, b.x, b.y, static_cast<unsigned>(b.width - 1),
                           static_cast<unsigned>(b.height - 1));
            const std::u32string& label = layout_.labels[i];
            drawText(b.x + (b.width - font_->width(label)) / 2,
                     b.y + (b.height + font_->ascent() - font_->descent()) / 2, label);
        }
        XSetLineAttributes(dpy_, gc_, 1, LineSolid, CapButt, JoinMiter);
        XFlush(dpy_);
    }

    ::Display* dpy_;
    const AlertRequest& request_;
    int screen_ = 0;
    Visual* visual_ = nullptr;
    std::unique_ptr<AlertFont> font_;
    XftDraw* draw_ = nullptr;
    XftColor black_{}, white_{};
    AlertLayout layout_;
    ::Window window_ = 0;
    GC gc_ = nullptr;
    Atom deleteWindow_ = None;
    Atom protocols_ = None;
    int focused_ = 0;
    int pressed_ = -1;
    int answer_ = 0;
};

bool isUserInput(std::uint32_t message)
{
    return (message >= msg::wm::keyDown && message <= msg::wm::sysDeadChar) ||
           (message >= msg::wm::mouseMove && message <= msg::wm::mButtonDblClk) ||
           message == msg::wm::mouseWheel ||
           (message >= msg::wm::ncMouseMove && message <= msg::wm::ncMButtonDblClk) ||
           message == msg::wm::close || message == msg::wm::imeChar || message == msg::wm::imeKeyDown ||
           message == msg::wm::imeKeyUp;
}

}  // namespace

AlertLayout layoutAlert(const AlertRequest& request, AlertFont& font)
{
    AlertLayout l;
    l.lineHeight = font.ascent() + font.descent() + 2;
    const bool icon = request.icon != AlertIcon::none;
    if (icon) {
        l.icon = AlertRect{kMargin, kMargin, kIconSize, kIconSize};
    }
    l.textX = kMargin + (icon ? kIconSize + kGap : 0);
    l.lines = wrap(utf32Of(request.text), font, kMaxTextWidth);
    int textW = 0;
    for (const auto& line : l.lines) {
        textW = std::max(textW, font.width(line));
    }
    const int textH = static_cast<int>(l.lines.size()) * l.lineHeight;
    const int top = kMargin + std::max(0, (icon ? kIconSize : 0) - textH) / 2;
    l.textY = top + font.ascent();

    const int buttonH = std::max(26, l.lineHeight + 10);
    int buttonsW = 0;
    std::vector<int> widths;
    for (int b : request.buttons) {
        l.labels.emplace_back(labelOf(b));
        widths.push_back(std::max(kButtonMinWidth, font.width(l.labels.back()) + 24));
        buttonsW += widths.back();
    }
    buttonsW += kButtonSpacing * static_cast<int>(widths.empty() ? 0 : widths.size() - 1);

    l.width = std::max({l.textX + textW + kMargin, buttonsW + 2 * kMargin, 240});
    const int bodyH = std::max(textH, icon ? kIconSize : 0);
    const int buttonsY = kMargin + bodyH + kMargin;
    l.height = buttonsY + buttonH + kMargin;
    int x = l.width - kMargin - buttonsW;
    for (int w : widths) {
        l.buttons.push_back(AlertRect{x, buttonsY, w, buttonH});
        x += w + kButtonSpacing;
    }
    return l;
}

int runAlertBox(const AlertRequest& request)
{
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy || request.buttons.empty()) {
        if (dpy) {
            XCloseDisplay(dpy);
        }
        return 0;
    }
    installErrorHandlers();
    bool lost = false;
    XSetIOErrorExitHandler(
        dpy, [](::Display*, void* flag) { *static_cast<bool*>(flag) = true; }, &lost);
    int answer = 0;
    bool quit = false;
    int quitCode = 0;
    {
        AlertBox box(dpy, request);
        box.create();
        const int fd = ConnectionNumber(dpy);
        const int descriptor = msg::registerDescriptor(fd, POLLIN, [&](short) {
            box.pump();
            if (box.done() || lost) {
                // Wakes the loop below out of its wait.
                msg::postMessage(msg::WindowHandle{}, msg::wm::null, 0, 0);
            }
        });
        box.pump();
        while (!box.done() && !lost) {
            msg::Message m;
            const int got = msg::getMessage(m);
            if (got < 0) {
                break;  // the thread's queue failed: nothing more can be shown
            }
            if (got == 0) {
                quit = true;
                quitCode = static_cast<int>(m.wParam);
                break;
            }
            if (m.window && isUserInput(m.message)) {
                continue;  // the box is modal for every window of the thread
            }
            msg::dispatchMessage(m);
        }
        msg::unregisterDescriptor(descriptor);
        answer = box.done() ? box.answer() : 0;
    }
    XCloseDisplay(dpy);
    if (quit) {
        msg::postQuitMessage(quitCode);
    }
    return answer;
}

}  // namespace os::x11
