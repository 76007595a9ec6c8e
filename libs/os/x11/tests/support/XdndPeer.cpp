#include "XdndPeer.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <cstring>

namespace os::x11::test {

XdndPeer::XdndPeer(const std::string& display)
{
    XInitThreads();
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_)
        return;
    thread_ = std::thread([this] { run(); });
}

XdndPeer::~XdndPeer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (dpy_)
        XCloseDisplay(dpy_);
}

std::string XdndPeer::name(Atom a)
{
    if (a == None)
        return {};
    char* n = XGetAtomName(dpy_, a);
    std::string s = n ? n : "";
    XFree(n);
    return s;
}

void XdndPeer::send(::Window to, const char* type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = atom(type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(dpy_, to, False, NoEventMask, &ev);
    XFlush(dpy_);
}

void XdndPeer::run()
{
    while (!stop_) {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(work_);
        }
        for (auto& w : work)
            w();
        while (XPending(dpy_) > 0) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            handle(ev);
        }
        pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
        ::poll(&p, 1, 10);
    }
}

::Window XdndPeer::becomeTarget(int x, int y, int width, int height, const std::string& action,
                                const std::string& convertTo)
{
    std::promise<::Window> made;
    auto result = made.get_future();
    std::unique_lock lock(mutex_);
    work_.push_back([&, x, y, width, height, action, convertTo] {
        grant_ = action;
        convertTo_ = convertTo;
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.background_pixel = 0x336699;
        attrs.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
        const long v = 5;
        XChangeProperty(dpy_, window_, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&v), 1);
        XMapRaised(dpy_, window_);
        XSync(dpy_, False);
        made.set_value(window_);
    });
    lock.unlock();
    return result.get();
}

std::vector<XdndPeer::Heard> XdndPeer::heard()
{
    std::lock_guard lock(mutex_);
    return heard_;
}

std::string XdndPeer::converted()
{
    std::lock_guard lock(mutex_);
    return converted_;
}

void XdndPeer::handle(XEvent& ev)
{
    if (ev.type == SelectionRequest && ev.xselectionrequest.selection == atom("XdndSelection")) {
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (name(r.target) == offeredType_) {
            XChangeProperty(dpy_, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offeredBytes_.data()),
                            static_cast<int>(offeredBytes_.size()));
            reply.xselection.property = r.property;
        }
        XSendEvent(dpy_, r.requestor, False, 0, &reply);
        XFlush(dpy_);
        return;
    }
    if (ev.type != ClientMessage)
        return;
    const std::string type = name(ev.xclient.message_type);
    if (!window_ || ev.xclient.window != window_)
        return;
    Heard h;
    const long* l = ev.xclient.data.l;
    if (type == "XdndEnter") {
        h.message = "enter";
        dragSource_ = static_cast<::Window>(l[0]);
        for (int i = 2; i < 5; ++i) {
            if (l[i])
                h.types.push_back(name(static_cast<Atom>(l[i])));
        }
    } else if (type == "XdndPosition") {
        h.message = "position";
        h.x = static_cast<int>((l[2] >> 16) & 0xFFFF);
        h.y = static_cast<int>(l[2] & 0xFFFF);
        h.action = name(static_cast<Atom>(l[4]));
        const bool accept = !grant_.empty();
        send(dragSource_, "XdndStatus", static_cast<long>(window_), accept ? 1 : 0, 0, 0,
             accept ? static_cast<long>(atom(grant_)) : 0);
    } else if (type == "XdndLeave") {
        h.message = "leave";
    } else if (type == "XdndDrop") {
        h.message = "drop";
        std::string got;
        if (!convertTo_.empty()) {
            const Atom property = atom("PEER_DROP");
            XConvertSelection(dpy_, atom("XdndSelection"), atom(convertTo_), property, window_,
                              static_cast<Time>(l[2]));
            XFlush(dpy_);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            XEvent reply;
            bool notified = false;
            while (!notified && std::chrono::steady_clock::now() < deadline) {
                if (XCheckTypedWindowEvent(dpy_, window_, SelectionNotify, &reply)) {
                    notified = true;
                    break;
                }
                pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
                ::poll(&p, 1, 10);
            }
            if (notified && reply.xselection.property != None) {
                Atom t = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                XGetWindowProperty(dpy_, window_, property, 0, 1 << 20, True, AnyPropertyType, &t, &format,
                                   &count, &after, &data);
                if (data) {
                    got.assign(reinterpret_cast<const char*>(data), count);
                    XFree(data);
                }
            }
        }
        const bool accept = !grant_.empty();
        send(dragSource_, "XdndFinished", static_cast<long>(window_), accept ? 1 : 0,
             accept ? static_cast<long>(atom(grant_)) : 0, 0, 0);
        std::lock_guard lock(mutex_);
        converted_ = got;
    } else {
        return;
    }
    std::lock_guard lock(mutex_);
    heard_.push_back(h);
}

std::future<XdndPeer::Finished> XdndPeer::dragOnto(::Window window, std::vector<std::pair<int, int>> path,
                                                   const std::string& type, std::string bytes,
                                                   const std::string& action)
{
    auto promise = std::make_shared<std::promise<Finished>>();
    auto result = promise->get_future();
    std::lock_guard lock(mutex_);
    work_.push_back([this, promise, window, path, type, bytes, action] {
        Finished done;
        offeredType_ = type;
        offeredBytes_ = bytes;
        if (!source_) {
            source_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
        }
        XSetSelectionOwner(dpy_, atom("XdndSelection"), source_, CurrentTime);
        auto await = [&](const char* what) {
            answered_ = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!answered_ && std::chrono::steady_clock::now() < deadline) {
                while (XPending(dpy_) > 0) {
                    XEvent ev;
                    XNextEvent(dpy_, &ev);
                    if (ev.type == ClientMessage && ev.xclient.window == source_) {
                        const std::string t = name(ev.xclient.message_type);
                        if (t == "XdndStatus" || t == "XdndFinished") {
                            answered_ = true;
                            lastReply_ = ev;
                        }
                        continue;
                    }
                    handle(ev);
                }
                pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
                ::poll(&p, 1, 10);
            }
            return answered_ && name(lastReply_.xclient.message_type) == what;
        };
        send(window, "XdndEnter", static_cast<long>(source_), 5L << 24, static_cast<long>(atom(type)), 0, 0);
        for (const auto& [x, y] : path) {
            send(window, "XdndPosition", static_cast<long>(source_), 0, (static_cast<long>(x) << 16) | y,
                 CurrentTime, static_cast<long>(atom(action)));
            if (await("XdndStatus"))
                done.statusActions.push_back((lastReply_.xclient.data.l[1] & 1)
                                                 ? name(static_cast<Atom>(lastReply_.xclient.data.l[4]))
                                                 : "");
        }
        send(window, "XdndDrop", static_cast<long>(source_), 0, CurrentTime, 0, 0);
        if (await("XdndFinished")) {
            done.accepted = (lastReply_.xclient.data.l[1] & 1) != 0;
            done.action = name(static_cast<Atom>(lastReply_.xclient.data.l[2]));
        }
        promise->set_value(done);
    });
    return result;
}

}  // namespace os::x11::test
