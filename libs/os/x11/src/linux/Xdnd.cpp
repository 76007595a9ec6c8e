#include "Xdnd.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <unistd.h>

#include "Errors.h"
#include "Transfer.h"
#include "TransferFormats.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"

namespace os::x11 {
namespace {

constexpr auto kAnswerTimeout = std::chrono::seconds(5);
constexpr unsigned kTickMs = 50;

std::uint32_t keyStateOf(unsigned int state)
{
    std::uint32_t k = 0;
    if (state & Button1Mask)
        k |= msg::mkState::lButton;
    if (state & Button2Mask)
        k |= msg::mkState::mButton;
    if (state & Button3Mask)
        k |= msg::mkState::rButton;
    if (state & ShiftMask)
        k |= msg::mkState::shift;
    if (state & ControlMask)
        k |= msg::mkState::control;
    if (state & Mod1Mask)
        k |= msg::mkState::alt;
    return k;
}

unsigned int buttonMaskOf(unsigned int button)
{
    switch (button) {
    case Button1:
        return Button1Mask;
    case Button2:
        return Button2Mask;
    case Button3:
        return Button3Mask;
    case Button4:
        return Button4Mask;
    case Button5:
        return Button5Mask;
    default:
        return 0;
    }
}

// The action a source asks for: Shift moves, Ctrl+Shift links, otherwise a copy where it may.
std::uint32_t preferredEffect(std::uint32_t allowed, unsigned int state)
{
    using namespace msg::dropEffect;
    std::uint32_t wanted = copy;
    if ((state & ShiftMask) && (state & ControlMask))
        wanted = link;
    else if (state & ShiftMask)
        wanted = move;
    if (allowed & wanted)
        return wanted;
    for (const std::uint32_t e : {copy, move, link}) {
        if (allowed & e)
            return e;
    }
    return none;
}

void noTick(msg::WindowHandle, std::uint32_t, std::uintptr_t, std::uint32_t) {}

}  // namespace

struct Xdnd::Outgoing {
    std::shared_ptr<msg::DataObject> data;
    msg::DropSource* source = nullptr;
    std::uint32_t allowed = 0;
    std::vector<Atom> types;
    ::Window target = 0;
    int targetVersion = 0;
    bool waitingStatus = false;
    bool positionPending = false;
    bool accepted = false;
    Atom acceptedAction = None;
    int x = 0, y = 0;
    unsigned int state = 0;
    Time time = CurrentTime;
    bool dropRequested = false;
    bool dropSent = false;
    std::chrono::steady_clock::time_point deadline;
    bool done = false;
    msg::HResult result = msg::hr::dragDropDrop;
    std::uint32_t effect = 0;
    std::map<::Window, int> aware;
    // The picture under the pointer.
    msg::DragImage picture;
    ::Window image = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
};

Xdnd::Xdnd(DataTransfer& transfer) : transfer_(transfer), dpy_(transfer.dpy())
{
    for (const char* name : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
                             "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionList",
                             "XdndActionCopy", "XdndActionMove", "XdndActionLink"})
        a(name);
}

Xdnd::~Xdnd()
{
    ErrorTrap trap(dpy_);
    for (const auto& [xid, reg] : targets_)
        XDeleteProperty(dpy_, xid, a("XdndAware"));
    trap.failed();
}

Atom Xdnd::a(const char* name)
{
    auto it = atoms_.find(name);
    if (it != atoms_.end())
        return it->second;
    const Atom atom = XInternAtom(dpy_, name, False);
    atoms_.emplace(name, atom);
    return atom;
}

::Window Xdnd::imageWindow() const { return out_ ? out_->image : 0; }

bool Xdnd::registerDropTarget(msg::WindowHandle window, msg::DropTarget* target)
{
    const ::Window xid = transfer_.display().xidOf(window);
    if (!xid || !target || targets_.count(xid) != 0)
        return false;
    const long v = version;
    XChangeProperty(dpy_, xid, a("XdndAware"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&v), 1);
    targets_[xid] = Registered{window, target};
    transfer_.display().wakeForQueuedEvents();
    return true;
}

void Xdnd::revokeDropTarget(msg::WindowHandle window)
{
    for (auto it = targets_.begin(); it != targets_.end(); ++it) {
        if (it->second.handle != window)
            continue;
        if (in_ && in_->window == it->first)
            in_.reset();
        ErrorTrap trap(dpy_);
        XDeleteProperty(dpy_, it->first, a("XdndAware"));
        trap.failed();
        targets_.erase(it);
        return;
    }
}

void Xdnd::sendClient(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    ErrorTrap trap(dpy_);
    XSendEvent(dpy_, to, False, NoEventMask, &ev);
    XFlush(dpy_);
}

std::uint32_t Xdnd::effectOf(Atom action) const
{
    auto is = [&](const char* name) {
        auto it = atoms_.find(name);
        return it != atoms_.end() && it->second == action;
    };
    if (is("XdndActionMove"))
        return msg::dropEffect::move;
    if (is("XdndActionLink"))
        return msg::dropEffect::link;
    if (action == None)
        return msg::dropEffect::none;
    return msg::dropEffect::copy;  // copy, and what asks or is private to the peers
}

Atom Xdnd::actionOf(std::uint32_t effect, std::uint32_t preferred) const
{
    const std::uint32_t chosen = (effect & preferred)               ? (effect & preferred)
                                 : (effect & msg::dropEffect::copy) ? msg::dropEffect::copy
                                 : (effect & msg::dropEffect::move) ? msg::dropEffect::move
                                 : (effect & msg::dropEffect::link) ? msg::dropEffect::link
                                                                    : 0;
    auto find = [&](const char* name) {
        auto it = atoms_.find(name);
        return it == atoms_.end() ? None : it->second;
    };
    if (chosen & msg::dropEffect::copy)
        return find("XdndActionCopy");
    if (chosen & msg::dropEffect::move)
        return find("XdndActionMove");
    if (chosen & msg::dropEffect::link)
        return find("XdndActionLink");
    return None;
}

std::uint32_t Xdnd::keyState()
{
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy_, transfer_.display().rootWindow(), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    return keyStateOf(mask);
}

bool Xdnd::filter(XEvent& ev)
{
    if (out_ && sourceEvent(ev))
        return true;
    if (ev.type != ClientMessage)
        return false;
    auto it = targets_.find(ev.xclient.window);
    if (it == targets_.end())
        return false;
    const Atom type = ev.xclient.message_type;
    if (type == a("XdndEnter"))
        onEnter(ev.xclient, it->second);
    else if (type == a("XdndPosition"))
        onPosition(ev.xclient, it->second);
    else if (type == a("XdndLeave"))
        onLeave(ev.xclient, it->second);
    else if (type == a("XdndDrop"))
        onDrop(ev.xclient, it->second);
    else
        return false;
    return true;
}

void Xdnd::endIncoming()
{
    if (!in_)
        return;
    Incoming gone = std::move(*in_);
    in_.reset();
    auto it = targets_.find(gone.window);
    if (gone.entered && it != targets_.end())
        it->second.target->dragLeave();
}

void Xdnd::onEnter(const XClientMessageEvent& ev, Registered&)
{
    const auto source = static_cast<::Window>(ev.data.l[0]);
    const int v = static_cast<int>((static_cast<unsigned long>(ev.data.l[1]) >> 24) & 0xFF);
    if (v < 3)
        return;
    endIncoming();
    std::vector<Atom> types;
    if (ev.data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(dpy_);
        if (XGetWindowProperty(dpy_, source, a("XdndTypeList"), 0, 1024, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* list = reinterpret_cast<const long*>(data);
            types.assign(list, list + count);
        }
        if (data)
            XFree(data);
        trap.failed();
    } else {
        for (int i = 2; i < 5; ++i) {
            if (ev.data.l[i] != None)
                types.push_back(static_cast<Atom>(ev.data.l[i]));
        }
    }
    Incoming in;
    in.source = source;
    in.window = ev.window;
    in.version = std::min(v, version);
    for (const Atom t : types)
        in.types.push_back(transfer_.atomName(t));
    // A drag of this program takes its data from the process itself.
    if (out_ && source == transfer_.helper())
        in.data = out_->data;
    else
        in.data = transfer_.remote(a("XdndSelection"), CurrentTime, in.types);
    in_ = std::move(in);
}

void Xdnd::onPosition(const XClientMessageEvent& ev, Registered& target)
{
    const auto source = static_cast<::Window>(ev.data.l[0]);
    if (!in_ || in_->source != source || in_->window != ev.window)
        return;
    const msg::Point at{static_cast<std::int32_t>((static_cast<unsigned long>(ev.data.l[2]) >> 16) & 0xFFFF),
                        static_cast<std::int32_t>(static_cast<unsigned long>(ev.data.l[2]) & 0xFFFF)};
    const Atom requested = in_->version >= 2 ? static_cast<Atom>(ev.data.l[4]) : a("XdndActionCopy");
    std::uint32_t allowed = effectOf(requested);
    {
        // The source's whole list, when it gives one.
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(dpy_);
        if (XGetWindowProperty(dpy_, source, a("XdndActionList"), 0, 64, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* list = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i)
                allowed |= effectOf(static_cast<Atom>(list[i]));
        }
        if (data)
            XFree(data);
        trap.failed();
    }
    if (allowed == 0)
        allowed = msg::dropEffect::copy;
    in_->allowed = allowed;
    in_->last = at;
    std::uint32_t effect = allowed;
    msg::DropTarget* t = target.target;
    const std::uint32_t keys = keyState();
    if (!in_->entered) {
        in_->entered = true;
        t->dragEnter(in_->data, keys, at, effect);
    } else {
        t->dragOver(keys, at, effect);
    }
    if (!in_)
        return;  // the target went meanwhile
    effect &= allowed;
    const Atom action = actionOf(effect, effectOf(requested));
    // Bit 1: positions inside the window keep coming.
    sendClient(in_->source, a("XdndStatus"), static_cast<long>(in_->window), (effect != 0 ? 1 : 0) | 2, 0, 0,
               static_cast<long>(action));
}

void Xdnd::onLeave(const XClientMessageEvent& ev, Registered&)
{
    if (in_ && in_->source == static_cast<::Window>(ev.data.l[0]) && in_->window == ev.window)
        endIncoming();
}

void Xdnd::onDrop(const XClientMessageEvent& ev, Registered& target)
{
    const auto source = static_cast<::Window>(ev.data.l[0]);
    if (!in_ || in_->source != source || in_->window != ev.window) {
        sendClient(source, a("XdndFinished"), static_cast<long>(ev.window), 0, None, 0, 0);
        return;
    }
    Incoming drag = std::move(*in_);
    in_.reset();
    std::uint32_t effect = drag.allowed;
    if (drag.entered)
        target.target->drop(drag.data, keyState() & ~msg::mkState::buttons, drag.last, effect);
    else
        effect = 0;
    effect &= drag.allowed;
    sendClient(drag.source, a("XdndFinished"), static_cast<long>(drag.window), effect != 0 ? 1 : 0,
               static_cast<long>(effect != 0 ? actionOf(effect, 0) : None), 0, 0);
}

// ---------------------------------------------------------------------------------------------
// The drag this program started.

std::pair<::Window, int> Xdnd::targetAt(int x, int y)
{
    const ::Window root = transfer_.display().rootWindow();
    ::Window w = root;
    ErrorTrap trap(dpy_);
    for (int depth = 0; depth < 16; ++depth) {
        ::Window child = None;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(dpy_, root, w, x, y, &cx, &cy, &child) || child == None)
            break;
        w = child;
        auto known = out_->aware.find(w);
        int v = 0;
        if (known != out_->aware.end()) {
            v = known->second;
        } else {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, w, a("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count,
                                   &after, &data) == Success &&
                data && format == 32 && count == 1)
                v = static_cast<int>(*reinterpret_cast<const long*>(data));
            if (data)
                XFree(data);
            out_->aware[w] = v;
        }
        if (v >= 3)
            return {w, std::min(v, version)};
    }
    trap.failed();
    return {0, 0};
}

void Xdnd::sendPosition()
{
    Outgoing& o = *out_;
    if (!o.target)
        return;
    if (o.waitingStatus) {
        o.positionPending = true;
        return;
    }
    const Atom action = actionOf(preferredEffect(o.allowed, o.state), preferredEffect(o.allowed, o.state));
    sendClient(o.target, a("XdndPosition"), static_cast<long>(transfer_.helper()), 0,
               static_cast<long>((static_cast<unsigned long>(o.x & 0xFFFF) << 16) |
                                 static_cast<unsigned long>(o.y & 0xFFFF)),
               static_cast<long>(o.time), static_cast<long>(action));
    o.waitingStatus = true;
    o.positionPending = false;
}

void Xdnd::pointerAt(int x, int y, unsigned int state, Time time)
{
    Outgoing& o = *out_;
    o.x = x;
    o.y = y;
    o.state = state;
    o.time = time;
    if (o.image) {
        XMoveWindow(dpy_, o.image, x - o.picture.hotSpot.x, y - o.picture.hotSpot.y);
        XRaiseWindow(dpy_, o.image);
    }
    const msg::HResult verdict = o.source->queryContinueDrag(false, keyStateOf(state));
    if (verdict != msg::hr::ok) {
        finishDrag(verdict == msg::hr::dragDropDrop);
        return;
    }
    const auto [target, v] = targetAt(x, y);
    if (target != o.target) {
        if (o.target)
            sendClient(o.target, a("XdndLeave"), static_cast<long>(transfer_.helper()), 0, 0, 0, 0);
        o.target = target;
        o.targetVersion = v;
        o.accepted = false;
        o.acceptedAction = None;
        o.waitingStatus = false;
        o.positionPending = false;
        if (target) {
            const long more = o.types.size() > 3 ? 1 : 0;
            auto type = [&](std::size_t i) {
                return i < o.types.size() ? static_cast<long>(o.types[i]) : 0L;
            };
            sendClient(target, a("XdndEnter"), static_cast<long>(transfer_.helper()),
                       (static_cast<long>(v) << 24) | more, type(0), type(1), type(2));
        } else {
            o.source->giveFeedback(msg::dropEffect::none);
        }
    }
    sendPosition();
}

void Xdnd::finishDrag(bool drop)
{
    Outgoing& o = *out_;
    if (o.done || o.dropSent)
        return;
    if (drop && o.target) {
        if (!o.dropRequested) {
            o.dropRequested = true;
            o.deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
        }
        // The answer to the last position decides.
        if (o.waitingStatus)
            return;
        if (o.accepted) {
            sendClient(o.target, a("XdndDrop"), static_cast<long>(transfer_.helper()), 0,
                       static_cast<long>(o.time), 0, 0);
            o.dropSent = true;
            o.deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
            return;
        }
    }
    if (o.target)
        sendClient(o.target, a("XdndLeave"), static_cast<long>(transfer_.helper()), 0, 0, 0, 0);
    o.result = drop ? msg::hr::dragDropDrop : msg::hr::dragDropCancel;
    o.effect = msg::dropEffect::none;
    o.done = true;
}

bool Xdnd::sourceEvent(XEvent& ev)
{
    Outgoing& o = *out_;
    const ::Window root = transfer_.display().rootWindow();
    switch (ev.type) {
    case MotionNotify:
        if (ev.xmotion.window != root)
            return false;
        while (XEventsQueued(dpy_, QueuedAlready) > 0) {
            XEvent next;
            XPeekEvent(dpy_, &next);
            if (next.type != MotionNotify || next.xmotion.window != root)
                break;
            XNextEvent(dpy_, &ev);
        }
        if (!o.done && !o.dropRequested)
            pointerAt(ev.xmotion.x_root, ev.xmotion.y_root, ev.xmotion.state, ev.xmotion.time);
        return true;
    case ButtonPress:
        return ev.xbutton.window == root;
    case ButtonRelease: {
        if (ev.xbutton.window != root)
            return false;
        if (o.done || o.dropRequested)
            return true;
        o.state = ev.xbutton.state & ~buttonMaskOf(ev.xbutton.button);
        o.time = ev.xbutton.time;
        const msg::HResult verdict = o.source->queryContinueDrag(false, keyStateOf(o.state));
        if (verdict != msg::hr::ok)
            finishDrag(verdict == msg::hr::dragDropDrop);
        return true;
    }
    case KeyPress:
    case KeyRelease: {
        if (ev.xkey.window != root)
            return false;
        if (o.done || o.dropRequested)
            return true;
        const KeySym sym = XLookupKeysym(&ev.xkey, 0);
        const bool escape = ev.type == KeyPress && sym == XK_Escape;
        const msg::HResult verdict = o.source->queryContinueDrag(escape, keyStateOf(ev.xkey.state));
        if (verdict != msg::hr::ok) {
            finishDrag(verdict == msg::hr::dragDropDrop);
        } else if (ev.xkey.state != o.state) {
            o.state = ev.xkey.state;
            sendPosition();
        }
        return true;
    }
    case ClientMessage: {
        if (ev.xclient.window != transfer_.helper())
            return false;
        const Atom type = ev.xclient.message_type;
        const auto from = static_cast<::Window>(ev.xclient.data.l[0]);
        if (type == a("XdndStatus")) {
            if (from != o.target)
                return true;
            o.waitingStatus = false;
            o.accepted = (ev.xclient.data.l[1] & 1) != 0;
            o.acceptedAction = static_cast<Atom>(ev.xclient.data.l[4]);
            if (o.accepted && o.acceptedAction == None)
                o.acceptedAction = a("XdndActionCopy");
            o.source->giveFeedback(o.accepted ? effectOf(o.acceptedAction) : msg::dropEffect::none);
            if (o.dropRequested)
                finishDrag(true);
            else if (o.positionPending)
                sendPosition();
            return true;
        }
        if (type == a("XdndFinished")) {
            if (!o.dropSent || from != o.target)
                return true;
            const bool accepted = o.targetVersion < 5 || (ev.xclient.data.l[1] & 1) != 0;
            const Atom action =
                o.targetVersion >= 5 ? static_cast<Atom>(ev.xclient.data.l[2]) : o.acceptedAction;
            o.effect = accepted ? (effectOf(action) & o.allowed) : msg::dropEffect::none;
            o.result = msg::hr::dragDropDrop;
            o.done = true;
            return true;
        }
        return false;
    }
    case Expose:
        if (ev.xexpose.window != o.image)
            return false;
        if (ev.xexpose.count == 0)
            drawImage();
        return true;
    default:
        return false;
    }
}

void Xdnd::showImage(const msg::DragImage& image)
{
    Outgoing& o = *out_;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    int shapeEvent = 0, shapeError = 0;
    if (!XShapeQueryExtension(dpy_, &shapeEvent, &shapeError))
        return;  // without an empty input shape the picture would hide the targets under it
    o.picture = image;
    const int screen = transfer_.display().screenNumber();
    const ::Window root = transfer_.display().rootWindow();
    XVisualInfo info{};
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.border_pixel = 0;
    attrs.background_pixel = 0;
    attrs.event_mask = ExposureMask;
    unsigned long mask = CWOverrideRedirect | CWBorderPixel | CWBackPixel | CWEventMask;
    if (image.transparent && XMatchVisualInfo(dpy_, screen, 32, TrueColor, &info)) {
        o.visual = info.visual;
        o.depth = 32;
        o.colormap = XCreateColormap(dpy_, root, info.visual, AllocNone);
        attrs.colormap = o.colormap;
        mask |= CWColormap;
    } else {
        o.visual = DefaultVisual(dpy_, screen);
        o.depth = DefaultDepth(dpy_, screen);
    }
    o.image = XCreateWindow(dpy_, root, o.x - image.hotSpot.x, o.y - image.hotSpot.y,
                            static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 0,
                            o.depth, InputOutput, o.visual, mask, &attrs);
    XShapeCombineRectangles(dpy_, o.image, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(dpy_, o.image);
    drawImage();
}

void Xdnd::drawImage()
{
    Outgoing& o = *out_;
    if (!o.image || (o.depth != 24 && o.depth != 32))
        return;
    const msg::DragImage& p = o.picture;
    std::vector<std::uint32_t> pixels(p.pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t c = p.pixels[i];
        if (o.depth == 32) {
            // Premultiplied for the compositor.
            const std::uint32_t al = c >> 24;
            pixels[i] = (al << 24) | ((((c >> 16) & 0xFF) * al / 255) << 16) |
                        ((((c >> 8) & 0xFF) * al / 255) << 8) | ((c & 0xFF) * al / 255);
        } else {
            pixels[i] = c & 0xFFFFFF;
        }
    }
    XImage* img = XCreateImage(dpy_, o.visual, static_cast<unsigned>(o.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(p.width),
                               static_cast<unsigned>(p.height), 32, p.width * 4);
    if (!img)
        return;
    GC gc = XCreateGC(dpy_, o.image, 0, nullptr);
    XPutImage(dpy_, o.image, gc, img, 0, 0, 0, 0, static_cast<unsigned>(p.width),
              static_cast<unsigned>(p.height));
    XFreeGC(dpy_, gc);
    img->data = nullptr;  // the pixels belong to the vector
    XDestroyImage(img);
    XFlush(dpy_);
}

msg::HResult Xdnd::doDragDrop(std::shared_ptr<msg::DataObject> data, msg::DropSource& source,
                              std::uint32_t allowedEffects, const msg::DragImage* image,
                              std::uint32_t& effect)
{
    effect = msg::dropEffect::none;
    if (!data || out_ || transfer_.display().lost())
        return msg::hr::fail;
    X11Display& display = transfer_.display();
    const ::Window root = display.rootWindow();
    const Atom selection = a("XdndSelection");
    if (!transfer_.own(selection, data))
        return msg::hr::fail;

    out_ = std::make_unique<Outgoing>();
    Outgoing& o = *out_;
    o.data = data;
    o.source = &source;
    o.allowed = allowedEffects & (msg::dropEffect::copy | msg::dropEffect::move | msg::dropEffect::link);
    for (const std::string& t : offeredTargets(*data))
        o.types.push_back(transfer_.atom(t));
    const ::Window helper = transfer_.helper();
    XChangeProperty(dpy_, helper, a("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.types.data()), static_cast<int>(o.types.size()));
    std::vector<Atom> actions;
    for (const std::uint32_t e : {msg::dropEffect::copy, msg::dropEffect::move, msg::dropEffect::link}) {
        if (o.allowed & e)
            actions.push_back(actionOf(e, e));
    }
    XChangeProperty(dpy_, helper, a("XdndActionList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(actions.data()), static_cast<int>(actions.size()));

    // The drag takes the pointer from the window it started in, as that window hears.
    if (display.capture())
        display.releaseCapture();
    int grabbed = GrabNotViewable;
    for (int tries = 0; tries < 20; ++tries) {
        grabbed = XGrabPointer(dpy_, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (grabbed == GrabSuccess)
            break;
        ::usleep(10'000);
    }
    if (grabbed != GrabSuccess) {
        out_.reset();
        XDeleteProperty(dpy_, helper, a("XdndTypeList"));
        XDeleteProperty(dpy_, helper, a("XdndActionList"));
        transfer_.disown(selection);
        return msg::hr::fail;
    }
    XGrabKeyboard(dpy_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);

    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy_, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    o.x = rx;
    o.y = ry;
    if (image)
        showImage(*image);
    pointerAt(rx, ry, mask, CurrentTime);
    display.wakeForQueuedEvents();

    const std::uintptr_t timer = msg::setTimer(msg::WindowHandle{}, 0, kTickMs, &noTick);
    bool quit = false;
    int quitCode = 0;
    while (!out_->done) {
        if ((o.dropRequested || o.dropSent) && std::chrono::steady_clock::now() > o.deadline) {
            // A target that does not answer: the drag ends without it.
            if (o.target)
                sendClient(o.target, a("XdndLeave"), static_cast<long>(helper), 0, 0, 0, 0);
            o.effect = msg::dropEffect::none;
            o.result = msg::hr::dragDropDrop;
            break;
        }
        msg::Message m;
        const int got = static_cast<int>(msg::getMessage(m));
        if (got <= 0) {
            quit = got == 0;
            quitCode = static_cast<int>(m.wParam);
            if (!o.dropSent && o.target)
                sendClient(o.target, a("XdndLeave"), static_cast<long>(helper), 0, 0, 0, 0);
            o.result = msg::hr::dragDropCancel;
            o.effect = msg::dropEffect::none;
            break;
        }
        msg::dispatchMessage(m);
    }
    msg::killTimer(msg::WindowHandle{}, timer);

    XUngrabPointer(dpy_, CurrentTime);
    XUngrabKeyboard(dpy_, CurrentTime);
    if (o.image)
        XDestroyWindow(dpy_, o.image);
    if (o.colormap)
        XFreeColormap(dpy_, o.colormap);
    XDeleteProperty(dpy_, helper, a("XdndTypeList"));
    XDeleteProperty(dpy_, helper, a("XdndActionList"));
    const msg::HResult result = o.result;
    effect = o.effect;
    out_.reset();
    transfer_.disown(selection);
    display.wakeForQueuedEvents();
    if (quit)
        msg::postQuitMessage(quitCode);
    return result;
}

}  // namespace os::x11
