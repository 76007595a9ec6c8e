#include "SelectionPeer.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

namespace os::x11::test {

struct SelectionPeer::Shared {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    bool stop = false;
    // Owned selections: target name to bytes, and whether to answer at all.
    std::map<Atom, std::map<std::string, Bytes>> offers;
    std::map<Atom, bool> answering;
    std::size_t incrAbove = 64 * 1024;
    bool endless = false;
    struct Outgoing {
        ::Window requestor;
        Atom property, type;
        Bytes bytes;
        std::size_t sent = 0;
    };
    std::vector<Outgoing> outgoing;
};

SelectionPeer::SelectionPeer(const std::string& display) : shared_(std::make_unique<Shared>())
{
    XInitThreads();
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_ || ::pipe(wake_) != 0)
        return;
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attrs);
    XSync(dpy_, False);
    ok_ = true;
    thread_ = std::thread([this] { run(); });
}

SelectionPeer::~SelectionPeer()
{
    if (thread_.joinable()) {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stop = true;
        }
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
        thread_.join();
    }
    if (dpy_)
        XCloseDisplay(dpy_);
    for (int fd : wake_) {
        if (fd >= 0)
            ::close(fd);
    }
}

template <class R> std::future<R> SelectionPeer::call(std::function<R()> work)
{
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    std::future<R> result = task->get_future();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->work.push_back([task] { (*task)(); });
    }
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
    return result;
}

void SelectionPeer::run()
{
    for (;;) {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->stop)
                return;
            work.swap(shared_->work);
        }
        for (auto& w : work)
            w();
        while (XPending(dpy_) > 0) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            handle(ev);
        }
        pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, 100);
        if (fds[1].revents & POLLIN) {
            char buffer[64];
            [[maybe_unused]] const ssize_t n = ::read(wake_[0], buffer, sizeof buffer);
        }
    }
}

void SelectionPeer::handle(XEvent& ev)
{
    Shared& s = *shared_;
    if (ev.type == SelectionRequest) {
        const XSelectionRequestEvent& r = ev.xselectionrequest;
        if (!s.answering[r.selection])
            return;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        const auto& offered = s.offers[r.selection];
        char* name = XGetAtomName(dpy_, r.target);
        const std::string target = name ? name : "";
        XFree(name);
        if (target == "TARGETS") {
            std::vector<Atom> atoms{XInternAtom(dpy_, "TARGETS", False)};
            for (const auto& [t, bytes] : offered)
                atoms.push_back(XInternAtom(dpy_, t.c_str(), False));
            XChangeProperty(dpy_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
            reply.xselection.property = r.property;
        } else if (auto it = offered.find(target); it != offered.end()) {
            if (it->second.size() > s.incrAbove) {
                XSelectInput(dpy_, r.requestor, PropertyChangeMask);
                const long size = static_cast<long>(it->second.size());
                XChangeProperty(dpy_, r.requestor, r.property, XInternAtom(dpy_, "INCR", False), 32,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
                s.outgoing.push_back({r.requestor, r.property, r.target, it->second});
            } else {
                XChangeProperty(dpy_, r.requestor, r.property, r.target, 8, PropModeReplace,
                                it->second.data(), static_cast<int>(it->second.size()));
            }
            reply.xselection.property = r.property;
        }
        XSendEvent(dpy_, r.requestor, False, 0, &reply);
        XFlush(dpy_);
    } else if (ev.type == SelectionClear) {
        s.offers.erase(ev.xselectionclear.selection);
    } else if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
        for (auto it = s.outgoing.begin(); it != s.outgoing.end(); ++it) {
            if (it->requestor != ev.xproperty.window || it->property != ev.xproperty.atom)
                continue;
            if (s.endless && it->sent == it->bytes.size())
                it->sent = 0;
            const std::size_t n = std::min(s.incrAbove, it->bytes.size() - it->sent);
            XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                            it->bytes.data() + it->sent, static_cast<int>(n));
            it->sent += n;
            if (n == 0)
                s.outgoing.erase(it);
            XFlush(dpy_);
            break;
        }
    }
}

std::future<bool> SelectionPeer::offer(const std::string& selection, std::map<std::string, Bytes> targets,
                                       bool answer, std::size_t incrAbove, bool endless)
{
    return call<bool>([this, selection, targets = std::move(targets), answer, incrAbove, endless]() mutable {
        const Atom sel = XInternAtom(dpy_, selection.c_str(), False);
        shared_->offers[sel] = std::move(targets);
        shared_->answering[sel] = answer;
        shared_->incrAbove = incrAbove;
        shared_->endless = endless;
        XSetSelectionOwner(dpy_, sel, window_, CurrentTime);
        return XGetSelectionOwner(dpy_, sel) == window_;
    });
}

std::optional<SelectionPeer::Bytes> SelectionPeer::convert(Atom selection, Atom target)
{
    const Atom property = XInternAtom(dpy_, "PEER_DATA", False);
    const Atom incr = XInternAtom(dpy_, "INCR", False);
    XDeleteProperty(dpy_, window_, property);
    XConvertSelection(dpy_, selection, target, property, window_, CurrentTime);
    XFlush(dpy_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto next = [&](auto match, XEvent& ev) {
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(dpy_) > 0) {
                XNextEvent(dpy_, &ev);
                if (match(ev))
                    return true;
                handle(ev);
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return false;
    };
    auto read = [&](Atom& type) {
        Bytes bytes;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(dpy_, window_, property, 0, 0x2000000, True, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data) {
            bytes.assign(data, data + count * (format == 32 ? sizeof(long) : format / 8));
            XFree(data);
        }
        return bytes;
    };
    XEvent ev;
    if (!next([&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window_; },
              ev) ||
        ev.xselection.property == None)
        return std::nullopt;
    Atom type = None;
    Bytes bytes = read(type);
    XFlush(dpy_);
    lastWasIncr_ = type == incr;
    if (type != incr)
        return bytes;
    Bytes all;
    for (;;) {
        if (!next(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window_ &&
                           e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
                },
                ev))
            return std::nullopt;
        Bytes part = read(type);
        XFlush(dpy_);
        if (part.empty())
            return all;
        all.insert(all.end(), part.begin(), part.end());
    }
}

std::future<std::optional<SelectionPeer::Bytes>> SelectionPeer::request(const std::string& selection,
                                                                        const std::string& target)
{
    return call<std::optional<Bytes>>([this, selection, target] {
        return convert(XInternAtom(dpy_, selection.c_str(), False), XInternAtom(dpy_, target.c_str(), False));
    });
}

std::future<::Window> SelectionPeer::owner(const std::string& selection)
{
    return call<::Window>(
        [this, selection] { return XGetSelectionOwner(dpy_, XInternAtom(dpy_, selection.c_str(), False)); });
}

std::future<std::vector<std::string>> SelectionPeer::targets(const std::string& selection)
{
    return call<std::vector<std::string>>([this, selection] {
        std::vector<std::string> names;
        const auto bytes =
            convert(XInternAtom(dpy_, selection.c_str(), False), XInternAtom(dpy_, "TARGETS", False));
        if (!bytes)
            return names;
        for (std::size_t i = 0; i + sizeof(long) <= bytes->size(); i += sizeof(long)) {
            long a = 0;
            std::memcpy(&a, bytes->data() + i, sizeof a);
            char* name = XGetAtomName(dpy_, static_cast<Atom>(a));
            names.emplace_back(name ? name : "");
            XFree(name);
        }
        return names;
    });
}

void BlockData::put(msg::ClipFormat format, msg::GlobalBlock block)
{
    blocks_[format] = std::make_shared<const msg::GlobalBlock>(std::move(block));
}

msg::GlobalBlock BlockData::text(const std::u16string& text)
{
    msg::GlobalBlock block = msg::GlobalBlock::allocate(text.size() * 2 + 2, true);
    std::memcpy(block.data(), text.data(), text.size() * 2);
    return block;
}

msg::HResult BlockData::getData(const msg::FormatEtc& format, msg::Medium& out)
{
    if (const msg::HResult r = queryGetData(format); r != msg::hr::ok)
        return r;
    out.tymed = msg::tymed::hGlobal;
    out.hGlobal = blocks_[format.format];
    return msg::hr::ok;
}

msg::HResult BlockData::queryGetData(const msg::FormatEtc& format)
{
    return blocks_.count(format.format) ? msg::hr::ok : msg::hr::dvFormatEtc;
}

msg::HResult BlockData::enumFormatEtc(std::uint32_t, std::vector<msg::FormatEtc>& out)
{
    out.clear();
    for (const auto& [f, b] : blocks_)
        out.push_back(msg::FormatEtc{f});
    return msg::hr::ok;
}

std::u16string textOf(const msg::GlobalBlock& block)
{
    std::u16string text(block.size() / 2, u'\0');
    if (!text.empty())
        std::memcpy(text.data(), block.data(), text.size() * 2);
    text.resize(text.find(u'\0') == std::u16string::npos ? text.size() : text.find(u'\0'));
    return text;
}

msg::GlobalBlock blockFrom(msg::DataObject& data, msg::ClipFormat format)
{
    msg::Medium m;
    if (data.getData(msg::FormatEtc{format}, m) != msg::hr::ok || !m.hGlobal)
        return {};
    return msg::GlobalBlock::copyOf(m.hGlobal->bytes());
}

}  // namespace os::x11::test
