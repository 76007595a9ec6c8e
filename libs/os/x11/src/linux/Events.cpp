// X events turned into the messages of the message core.
#include <X11/XKBlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <cstdlib>

#include "Keyboard.h"
#include "X11Display.h"
#include "os/msg/Loop.h"
#include "os/msg/Window.h"

namespace os::x11 {
namespace {

constexpr Time kDoubleClickMs = 500;
constexpr int kDoubleClickPixels = 4;

msg::WParam pointerKeys(unsigned int state)
{
    msg::WParam keys = 0;
    if (state & Button1Mask) {
        keys |= msg::mk::lButton;
    }
    if (state & Button2Mask) {
        keys |= msg::mk::mButton;
    }
    if (state & Button3Mask) {
        keys |= msg::mk::rButton;
    }
    if (state & ShiftMask) {
        keys |= msg::mk::shift;
    }
    if (state & ControlMask) {
        keys |= msg::mk::control;
    }
    return keys;
}

msg::LParam sizeParam(int width, int height)
{
    return static_cast<msg::LParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(height)) << 16) |
                                    static_cast<std::uint16_t>(width));
}

bool focusDetailCounts(int detail)
{
    return detail == NotifyAncestor || detail == NotifyVirtual || detail == NotifyNonlinear ||
           detail == NotifyNonlinearVirtual;
}

}  // namespace

void X11Display::handle(XEvent& ev)
{
    for (EventFilter* f : std::vector<EventFilter*>(filters_)) {
        if (f->filter(ev)) {
            return;
        }
    }
    if (randr_ && ev.type == randrEvent_ + RRScreenChangeNotify) {
        XRRUpdateConfiguration(&ev);
        const msg::Rect scr = screen();
        for (const auto& [value, s] : surfaces_) {
            postInput(*s, msg::wm::displayChange, static_cast<msg::WParam>(DefaultDepth(dpy_, screen_)),
                      sizeParam(scr.right - scr.left, scr.bottom - scr.top), 0, 0);
        }
        return;
    }
    if (ev.type == MappingNotify) {
        XRefreshKeyboardMapping(&ev.xmapping);
        if (ev.xmapping.request == MappingKeyboard) {
            keyboardChanged();
        }
        return;
    }
    if (xkbEvent_ >= 0 && ev.type == xkbEvent_) {
        const auto& xkb = reinterpret_cast<const XkbEvent&>(ev);
        if (xkb.any.xkb_type == XkbNewKeyboardNotify ||
            (xkb.any.xkb_type == XkbMapNotify && (xkb.map.changed & XkbKeySymsMask))) {
            XkbRefreshKeyboardMapping(const_cast<XkbMapNotifyEvent*>(&xkb.map));
            keyboardChanged();
        }
        return;
    }
    if (ev.type == ClientMessage) {
        handleClientMessage(ev.xclient);
        return;
    }
    if (ev.type == SelectionClear) {
        std::erase_if(markers_, [&](const Marker& m) { return m.window == ev.xselectionclear.window; });
        return;
    }
    if (ev.type == SelectionRequest) {
        // A marker holds no data: every conversion is refused.
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = ev.xselectionrequest.requestor;
        reply.xselection.selection = ev.xselectionrequest.selection;
        reply.xselection.target = ev.xselectionrequest.target;
        reply.xselection.property = None;
        reply.xselection.time = ev.xselectionrequest.time;
        XSendEvent(dpy_, ev.xselectionrequest.requestor, False, 0, &reply);
        return;
    }
    Surface* s = findX(ev.xany.window);
    if (!s) {
        return;
    }
    switch (ev.type) {
    case Expose: {
        const msg::Rect r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
                          ev.xexpose.y + ev.xexpose.height};
        msg::invalidateRect(s->handle, &r, false);
        break;
    }
    case ConfigureNotify:
        handleConfigure(*s, ev.xconfigure);
        break;
    case MapNotify:
        s->mapped = true;
        if (s->focusOnMap) {
            s->focusOnMap = false;
            XSetInputFocus(dpy_, s->xid, RevertToParent, CurrentTime);
        }
        break;
    case UnmapNotify:
        s->mapped = false;
        break;
    case DestroyNotify:
        break;
    case PropertyNotify:
        if (ev.xproperty.atom == atoms_.WM_STATE || ev.xproperty.atom == atoms_._NET_WM_STATE) {
            readWindowState(*s);
        }
        break;
    case ButtonPress:
    case ButtonRelease:
        handleButton(*s, ev.xbutton, ev.type == ButtonPress);
        break;
    case MotionNotify: {
        // Only the latest of consecutive moves matters.
        XEvent next;
        while (XEventsQueued(dpy_, QueuedAlready) > 0) {
            XPeekEvent(dpy_, &next);
            if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) {
                break;
            }
            XNextEvent(dpy_, &ev);
        }
        trackModifiers(ev.xmotion.state);
        s->pointerInside = true;
        postSetCursor(*s, ev.xmotion.x_root, ev.xmotion.y_root);
        postInput(*s, msg::wm::mouseMove, pointerKeys(ev.xmotion.state),
                  msg::makePointParam(static_cast<std::int16_t>(ev.xmotion.x),
                                      static_cast<std::int16_t>(ev.xmotion.y)),
                  ev.xmotion.x_root, ev.xmotion.y_root);
        break;
    }
    case EnterNotify:
        if (ev.xcrossing.mode == NotifyNormal || ev.xcrossing.mode == NotifyUngrab) {
            // A window that appears under a still pointer hears of it as a move.
            s->pointerInside = true;
            postSetCursor(*s, ev.xcrossing.x_root, ev.xcrossing.y_root);
            postInput(*s, msg::wm::mouseMove, pointerKeys(ev.xcrossing.state),
                      msg::makePointParam(static_cast<std::int16_t>(ev.xcrossing.x),
                                          static_cast<std::int16_t>(ev.xcrossing.y)),
                      ev.xcrossing.x_root, ev.xcrossing.y_root);
        }
        break;
    case LeaveNotify:
        if (ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior &&
            capture_ != s->handle && s->pointerInside) {
            s->pointerInside = false;
            postInput(*s, msg::wm::mouseLeave, 0, 0, ev.xcrossing.x_root, ev.xcrossing.y_root);
        }
        break;
    case FocusIn:
        if ((ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) &&
            focusDetailCounts(ev.xfocus.detail) && focus_ != s->handle) {
            if (!appActive_) {
                appActive_ = true;
                postInput(*s, msg::wm::activateApp, 1, 0, 0, 0);
            }
            const msg::WindowHandle previous = focus_;
            focus_ = s->handle;
            if (s->ic) {
                XSetICFocus(s->ic);
            }
            postInput(*s, msg::wm::activate, msg::wa::active, static_cast<msg::LParam>(previous.value()), 0,
                      0);
            postInput(*s, msg::wm::setFocus, previous.value(), 0, 0, 0);
        }
        break;
    case FocusOut:
        if ((ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) &&
            focusDetailCounts(ev.xfocus.detail) && focus_ == s->handle) {
            focus_ = {};
            if (s->ic) {
                XUnsetICFocus(s->ic);
            }
            postInput(*s, msg::wm::killFocus, 0, 0, 0, 0);
            postInput(*s, msg::wm::activate, msg::wa::inactive, 0, 0, 0);
            bool toOwn = false;
            if (XEventsQueued(dpy_, QueuedAfterReading) > 0) {
                XEvent next;
                XPeekEvent(dpy_, &next);
                toOwn = next.type == FocusIn && findX(next.xfocus.window) != nullptr;
            }
            if (!toOwn) {
                appActive_ = false;
                postInput(*s, msg::wm::activateApp, 0, 0, 0, 0);
            }
        }
        break;
    case KeyPress:
    case KeyRelease:
        handleKey(*s, ev.xkey, ev.type == KeyPress);
        break;
    default:
        break;
    }
}

void X11Display::keyboardChanged()
{
    // A new keyboard layout: the window with the focus hears of it, as of a change of input language.
    if (!surfaces_.empty()) {
        const Surface* to = find(focus_);
        postInput(to ? *to : *surfaces_.begin()->second, msg::wm::inputLangChange, 0, 0, 0, 0);
    }
}

void X11Display::postSetCursor(const Surface& s, int rootX, int rootY)
{
    // The window under the pointer chooses its cursor, as long as no window holds the capture.
    if (!capture_) {
        postInput(s, msg::wm::setCursor, s.handle.value(),
                  static_cast<msg::LParam>(msg::ht::client | (msg::wm::mouseMove << 16)), rootX, rootY);
    }
}

void X11Display::handleConfigure(Surface& s, const XConfigureEvent& ev)
{
    if (ev.width == s.width && ev.height == s.height) {
        return;
    }
    s.width = ev.width;
    s.height = ev.height;
    msg::setClientSize(s.handle, s.width, s.height);
    const msg::WParam kind = s.minimized ? msg::sizeKind::minimized
                                         : (s.maximized ? msg::sizeKind::maximized : msg::sizeKind::restored);
    postInput(s, msg::wm::size, kind, sizeParam(s.width, s.height), 0, 0);
}

void X11Display::handleButton(Surface& s, const XButtonEvent& ev, bool press)
{
    trackModifiers(ev.state);
    msg::WParam keys = pointerKeys(ev.state);
    if (ev.button == Button4 || ev.button == Button5) {
        if (press) {
            const int delta = ev.button == Button4 ? 120 : -120;
            postInput(s, msg::wm::mouseWheel,
                      (static_cast<msg::WParam>(static_cast<std::uint16_t>(delta)) << 16) | keys,
                      msg::makePointParam(static_cast<std::int16_t>(ev.x_root),
                                          static_cast<std::int16_t>(ev.y_root)),
                      ev.x_root, ev.y_root);
        }
        return;
    }
    std::uint32_t down = 0, up = 0, dbl = 0;
    msg::WParam self = 0;
    switch (ev.button) {
    case Button1:
        down = msg::wm::lButtonDown, up = msg::wm::lButtonUp, dbl = msg::wm::lButtonDblClk,
        self = msg::mk::lButton;
        break;
    case Button2:
        down = msg::wm::mButtonDown, up = msg::wm::mButtonUp, dbl = msg::wm::mButtonDblClk,
        self = msg::mk::mButton;
        break;
    case Button3:
        down = msg::wm::rButtonDown, up = msg::wm::rButtonUp, dbl = msg::wm::rButtonDblClk,
        self = msg::mk::rButton;
        break;
    default:
        return;
    }
    const msg::LParam at =
        msg::makePointParam(static_cast<std::int16_t>(ev.x), static_cast<std::int16_t>(ev.y));
    if (!press) {
        postInput(s, up, keys & ~self, at, ev.x_root, ev.y_root);
        return;
    }
    // Two presses of one button within 500 ms and 4 pixels make a double click (for a class that asks
    // for them); a third starts anew.
    const bool isDouble = s.doubleClicks && ev.button == s.lastButton && !s.lastWasDouble &&
                          ev.time - s.lastPressTime <= kDoubleClickMs &&
                          std::abs(ev.x - s.lastPressX) <= kDoubleClickPixels &&
                          std::abs(ev.y - s.lastPressY) <= kDoubleClickPixels;
    s.lastButton = ev.button;
    s.lastPressTime = ev.time;
    s.lastPressX = ev.x;
    s.lastPressY = ev.y;
    s.lastWasDouble = isDouble;
    postInput(s, isDouble ? dbl : down, keys | self, at, ev.x_root, ev.y_root);
}

void X11Display::trackModifiers(unsigned int state) { modifierState_ = state; }

void X11Display::handleKey(Surface& s, XKeyEvent& ev, bool press)
{
    const unsigned int state = ev.state;
    if (ev.keycode != 0) {
        KeySym sym = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(ev.keycode), 0, 0);
        if (isKeypadKeycode(ev.keycode) && (state & Mod2Mask)) {
            const KeySym shifted = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(ev.keycode), 0, 1);
            if (shifted >= XK_KP_0 && shifted <= XK_KP_9) {
                sym = shifted;
            } else if (shifted == XK_KP_Decimal || shifted == XK_KP_Separator) {
                sym = XK_KP_Decimal;
            }
        }
        const std::uint32_t virtualKey = virtualKeyOf(sym, ev.keycode);
        const ScanCode scan = scanCodeOfKeycode(ev.keycode);
        const bool repeat = press && keysDown_.count(ev.keycode) != 0;
        if (press) {
            keysDown_.insert(ev.keycode);
        } else {
            keysDown_.erase(ev.keycode);
        }
        // The state an event carries is the one before it: the key's own modifier follows it.
        unsigned int after = state;
        const unsigned int own = virtualKey == msg::vk::shift                                ? ShiftMask
                                 : virtualKey == msg::vk::control                            ? ControlMask
                                 : virtualKey == msg::vk::menu && sym != XK_ISO_Level3_Shift ? Mod1Mask
                                                                                             : 0;
        after = press ? (after | own) : (after & ~own);
        trackModifiers(after);
        lastKeySym_ = sym;

        const bool alt = (state & Mod1Mask) != 0 || (press && own == Mod1Mask);
        const bool ctrl = (state & ControlMask) != 0;
        const bool system = (alt && !ctrl) || virtualKey == msg::vk::f1 + 9;
        if (virtualKey != 0) {
            msg::LParam lParam = 1 | static_cast<msg::LParam>(scan.code << 16);
            if (scan.extended) {
                lParam |= msg::kf::extended;
            }
            if (alt) {
                lParam |= msg::kf::altDown;
            }
            if (repeat || !press) {
                lParam |= msg::kf::repeat;
            }
            if (!press) {
                lParam |= msg::kf::up;
            }
            const std::uint32_t message = press ? (system ? msg::wm::sysKeyDown : msg::wm::keyDown)
                                                : (system ? msg::wm::sysKeyUp : msg::wm::keyUp);
            postInput(s, message, virtualKey, lParam, ev.x_root, ev.y_root);
        }
        if (!press) {
            return;
        }
        if (virtualKey == msg::vk::del) {
            return;  // Delete types nothing
        }
        if (s.ic && XFilterEvent(reinterpret_cast<XEvent*>(&ev), None)) {
            bool dead = false;
            const char32_t spacing =
                characterOfSymbol(XLookupKeysym(&ev, (state & ShiftMask) ? 1 : 0), &dead);
            if (dead && spacing) {
                const msg::LParam lParam = 1 | static_cast<msg::LParam>(scan.code << 16);
                postInput(s, system ? msg::wm::sysDeadChar : msg::wm::deadChar, spacing, lParam, ev.x_root,
                          ev.y_root);
            }
            return;
        }
    } else if (s.ic && XFilterEvent(reinterpret_cast<XEvent*>(&ev), None)) {
        return;
    }

    char buffer[64];
    KeySym sym = NoSymbol;
    int length = 0;
    if (s.ic) {
        Status status = 0;
        length = Xutf8LookupString(s.ic, &ev, buffer, sizeof buffer, &sym, &status);
        if (status != XLookupChars && status != XLookupBoth) {
            length = 0;
        }
    } else {
        char latin1[32];
        const int n = XLookupString(&ev, latin1, sizeof latin1, &sym, nullptr);
        char32_t c = n == 1 ? static_cast<unsigned char>(latin1[0]) : characterOfSymbol(sym);
        if (c) {
            // One code point as UTF-8.
            if (c < 0x80) {
                buffer[length++] = static_cast<char>(c);
            } else if (c < 0x800) {
                buffer[length++] = static_cast<char>(0xC0 | (c >> 6));
                buffer[length++] = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                buffer[length++] = static_cast<char>(0xE0 | (c >> 12));
                buffer[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                buffer[length++] = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                buffer[length++] = static_cast<char>(0xF0 | (c >> 18));
                buffer[length++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                buffer[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                buffer[length++] = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    if (length <= 0) {
        return;
    }
    const bool alt = (state & Mod1Mask) != 0;
    const bool system = alt && (state & ControlMask) == 0;
    const ScanCode scan = scanCodeOfKeycode(ev.keycode);
    msg::LParam lParam = 1 | static_cast<msg::LParam>(scan.code << 16);
    if (alt) {
        lParam |= msg::kf::altDown;
    }
    // Characters travel as UTF-16 units, as the message core's receivers read them: a character
    // beyond the BMP comes as its two surrogates, high first.
    char16_t units[64];
    const int count = toUtf16(buffer, length, units, 64);
    for (int i = 0; i < count; ++i) {
        postInput(s, system ? msg::wm::sysChar : msg::wm::character, units[i], lParam, ev.x_root, ev.y_root);
    }
}

void X11Display::handleClientMessage(const XClientMessageEvent& ev)
{
    if (ev.message_type == atoms_._INSTANCE_COPY_DATA) {
        handleCopyData(ev);
        return;
    }
    Surface* s = findX(ev.window);
    if (!s || ev.message_type != atoms_.WM_PROTOCOLS || ev.format != 32) {
        return;
    }
    const Atom protocol = static_cast<Atom>(ev.data.l[0]);
    if (protocol == atoms_.WM_DELETE_WINDOW) {
        postInput(*s, msg::wm::close, 0, 0, 0, 0);
    } else if (protocol == atoms_._NET_WM_PING) {
        XEvent reply{};
        reply.xclient = ev;
        reply.xclient.window = root_;
        XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &reply);
    }
}

// Keyboard state.

bool X11Display::keyDown(std::uint32_t virtualKey)
{
    if (!onOwnThread()) {
        return false;
    }
    // The modifiers as the message being handled found them; later events do not change its view.
    const std::uint32_t dispatched = msg::dispatchedKeyState();
    if (dispatched & msg::ks::valid) {
        switch (virtualKey) {
        case msg::vk::shift:
            return (dispatched & msg::ks::shift) != 0;
        case msg::vk::control:
            return (dispatched & msg::ks::control) != 0;
        case msg::vk::menu:
            return (dispatched & msg::ks::menu) != 0;
        case msg::vk::lwin:
        case msg::vk::rwin:
            return (dispatched & msg::ks::win) != 0;
        default:
            break;
        }
    }
    switch (virtualKey) {
    case msg::vk::shift:
        return (modifierState_ & ShiftMask) != 0;
    case msg::vk::control:
        return (modifierState_ & ControlMask) != 0;
    case msg::vk::menu:
        return (modifierState_ & Mod1Mask) != 0;
    case 0x01:
        return (modifierState_ & Button1Mask) != 0;
    case 0x02:
        return (modifierState_ & Button3Mask) != 0;
    case 0x04:
        return (modifierState_ & Button2Mask) != 0;
    default:
        break;
    }
    for (unsigned int keycode : keysDown_) {
        const KeySym sym = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(keycode), 0, 0);
        const std::uint32_t v = virtualKeyOf(sym, keycode);
        if (v == virtualKey) {
            return true;
        }
        if ((virtualKey == msg::vk::lshift && sym == XK_Shift_L) ||
            (virtualKey == msg::vk::rshift && sym == XK_Shift_R) ||
            (virtualKey == msg::vk::lcontrol && sym == XK_Control_L) ||
            (virtualKey == msg::vk::rcontrol && sym == XK_Control_R) ||
            (virtualKey == msg::vk::lmenu && sym == XK_Alt_L) ||
            (virtualKey == msg::vk::rmenu && sym == XK_Alt_R)) {
            return true;
        }
    }
    return false;
}

bool X11Display::keyToggled(std::uint32_t virtualKey)
{
    if (!onOwnThread()) {
        return false;
    }
    const std::uint32_t dispatched = msg::dispatchedKeyState();
    switch (virtualKey) {
    case msg::vk::capital:
        return (dispatched & msg::ks::valid) ? (dispatched & msg::ks::capital) != 0
                                             : (modifierState_ & LockMask) != 0;
    case msg::vk::numlock:
        return (modifierState_ & Mod2Mask) != 0;
    default:
        return false;
    }
}

int X11Display::keyText(std::uint32_t virtualKey, std::uint32_t scanCode, char16_t* out, int capacity)
{
    if (!onOwnThread() || lost_ || capacity < 1) {
        return 0;
    }
    unsigned int keycode = scanCode ? keycodeOfScanCode(scanCode & 0xFF, (scanCode & 0x100) != 0) : 0;
    if (keycode == 0) {
        const KeySym sym = symbolOfVirtualKey(virtualKey);
        keycode = sym != NoSymbol ? XKeysymToKeycode(dpy_, sym) : 0;
    }
    if (keycode == 0 || virtualKey == msg::vk::del) {
        return 0;
    }
    bool dead = false;
    const char32_t c =
        characterOfSymbol(XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(keycode), 0, 0), &dead);
    if (c == 0) {
        return 0;
    }
    int n = 0;
    if (c >= 0x10000) {
        if (capacity < 2) {
            return 0;
        }
        out[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        out[n++] = static_cast<char16_t>(c);
    }
    return dead ? -n : n;
}

std::uint32_t X11Display::scanCodeOf(std::uint32_t virtualKey)
{
    if (!onOwnThread() || lost_) {
        return 0;
    }
    const KeySym sym = symbolOfVirtualKey(virtualKey);
    const unsigned int keycode = sym != NoSymbol ? XKeysymToKeycode(dpy_, sym) : 0;
    return keycode ? scanCodeOfKeycode(keycode).code : 0;
}

}  // namespace os::x11
