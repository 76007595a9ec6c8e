#include "Transfer.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "Errors.h"
#include "TransferFormats.h"
#include "Xdnd.h"

namespace os::x11 {
namespace {

constexpr auto staleIncr = std::chrono::seconds(10);
// What another client may hand over in one conversion: a peer that keeps sending INCR parts, or
// keeps appending to a property, would otherwise have the UI thread read and store without end.
constexpr std::size_t maxIncoming = std::size_t{64} << 20;
constexpr auto maxIncrTime = std::chrono::seconds(30);

// Another client's selection as a data object: its targets are asked for once, its data on demand.
class RemoteDataObject final : public msg::DataObject {
public:
    RemoteDataObject(std::weak_ptr<DataTransfer> transfer, Atom selection, Time time,
                     std::optional<std::vector<std::string>> targets)
        : transfer_(std::move(transfer)),
          selection_(selection),
          time_(time),
          targets_(std::move(targets))
    {
    }

    msg::HResult getData(const msg::FormatEtc& format, msg::Medium& out) override
    {
        std::string target;
        if (const msg::HResult r = check(format, &target); r != msg::hr::ok)
            return r;
        auto t = transfer_.lock();
        if (!t)
            return msg::hr::fail;
        const auto bytes = t->convert(selection_, t->atom(target), time_);
        if (!bytes)
            return msg::hr::fail;
        msg::GlobalBlock block = blockFromTarget(format.format, target, *bytes);
        if (!block)
            return msg::hr::fail;
        out.tymed = msg::tymed::hGlobal;
        out.hGlobal = std::make_shared<const msg::GlobalBlock>(std::move(block));
        out.releaseObject.reset();
        return msg::hr::ok;
    }
    msg::HResult getDataHere(const msg::FormatEtc&, msg::Medium&) override { return msg::hr::notImpl; }
    msg::HResult queryGetData(const msg::FormatEtc& format) override { return check(format, nullptr); }
    msg::HResult getCanonicalFormatEtc(const msg::FormatEtc* in, msg::FormatEtc& out) override
    {
        if (!in)
            return msg::hr::dvFormatEtc;
        out = *in;
        out.targetDevice = false;
        return msg::hr::dataSameFormatEtc;
    }
    msg::HResult setData(const msg::FormatEtc&, msg::Medium, bool) override { return msg::hr::notImpl; }
    msg::HResult enumFormatEtc(std::uint32_t direction, std::vector<msg::FormatEtc>& out) override
    {
        out.clear();
        if (direction != msg::dataDir::get)
            return msg::hr::notImpl;
        for (const msg::ClipFormat f : {msg::cf::unicodeText, msg::cf::hDrop}) {
            if (check(msg::FormatEtc{f}, nullptr) == msg::hr::ok)
                out.push_back(msg::FormatEtc{f});
        }
        return msg::hr::ok;
    }

private:
    // Which of the selection's targets gives the format.
    msg::HResult check(const msg::FormatEtc& format, std::string* target)
    {
        if (format.targetDevice)
            return msg::hr::dvTargetDevice;
        if (format.aspect != msg::dvAspect::content || format.index != -1)
            return msg::hr::dvFormatEtc;
        if ((format.tymed & msg::tymed::hGlobal) == 0)
            return msg::hr::dvTymed;
        const std::vector<std::string>& offered = targets();
        for (const std::string& wanted : targetsForFormat(format.format)) {
            if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) {
                if (target)
                    *target = wanted;
                return msg::hr::ok;
            }
        }
        return msg::hr::dvFormatEtc;
    }

    const std::vector<std::string>& targets()
    {
        if (!targets_) {
            targets_.emplace();
            if (auto t = transfer_.lock()) {
                for (const Atom a : t->targetsOf(selection_, time_))
                    targets_->push_back(t->atomName(a));
            }
        }
        return *targets_;
    }

    std::weak_ptr<DataTransfer> transfer_;
    Atom selection_;
    Time time_;
    std::optional<std::vector<std::string>> targets_;
};

class X11Clipboard final : public msg::Clipboard {
public:
    explicit X11Clipboard(DataTransfer& transfer)
        : transfer_(transfer),
          clipboard_(transfer.atom("CLIPBOARD"))
    {
    }

    bool isReal() const override { return true; }

    msg::HResult set(std::shared_ptr<msg::DataObject> data) override
    {
        if (!data) {
            transfer_.disown(clipboard_);
            return msg::hr::ok;
        }
        // The content stays ours until another client takes the selection.
        return transfer_.own(clipboard_, std::move(data)) ? msg::hr::ok : msg::hr::clipboardCantOpen;
    }

    msg::HResult get(std::shared_ptr<msg::DataObject>& out) override
    {
        const ::Window owner = transfer_.ownerOf(clipboard_);
        if (owner == transfer_.helper()) {
            if (auto data = transfer_.owned(clipboard_)) {
                out = std::move(data);
                return msg::hr::ok;
            }
        }
        out = owner == None ? msg::emptyDataObject() : transfer_.remote(clipboard_, CurrentTime);
        return msg::hr::ok;
    }

private:
    DataTransfer& transfer_;
    Atom clipboard_;
};

}  // namespace

std::shared_ptr<DataTransfer> DataTransfer::create(X11Display& display)
{
    return std::shared_ptr<DataTransfer>(new DataTransfer(display));
}

DataTransfer::DataTransfer(X11Display& display) : display_(display), dpy_(display.connection())
{
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    helper_ = XCreateWindow(dpy_, display.rootWindow(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attrs);
    incr_ = atom("INCR");
    targets_ = atom("TARGETS");
    timestamp_ = atom("TIMESTAMP");
    multiple_ = atom("MULTIPLE");
    property_ = atom("_VT_SELECTION");
    clock_ = atom("_VT_CLOCK");
    long maxRequest = XExtendedMaxRequestSize(dpy_);
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(dpy_);
    chunk_ = std::min<std::size_t>(static_cast<std::size_t>(maxRequest) * 4 - 1024, 256 * 1024);
    clipboard_ = std::make_unique<X11Clipboard>(*this);
    dnd_ = std::make_unique<Xdnd>(*this);
    display_.addEventFilter(this);
}

DataTransfer::~DataTransfer()
{
    display_.removeEventFilter(this);
    if (&msg::clipboard() == clipboard_.get())
        msg::setClipboard(nullptr);
    if (&msg::dragDrop() == static_cast<msg::DragDrop*>(dnd_.get()))
        msg::setDragDrop(nullptr);
    dnd_.reset();
    for (const auto& [selection, ownership] : owned_) {
        if (XGetSelectionOwner(dpy_, selection) == helper_)
            XSetSelectionOwner(dpy_, selection, None, CurrentTime);
    }
    owned_.clear();
    XDestroyWindow(dpy_, helper_);
}

msg::DragDrop& DataTransfer::dragDrop() { return *dnd_; }

Atom DataTransfer::atom(const std::string& name) { return XInternAtom(dpy_, name.c_str(), False); }

std::string DataTransfer::atomName(Atom a)
{
    if (a == None)
        return {};
    ErrorTrap trap(dpy_);
    char* name = XGetAtomName(dpy_, a);
    std::string out = name ? name : "";
    if (name)
        XFree(name);
    return trap.failed() ? std::string{} : out;
}

bool DataTransfer::waitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& out,
                                std::chrono::milliseconds timeout)
{
    struct Arg {
        const std::function<bool(const XEvent&)>* match;
    } arg{&match};
    auto predicate = [](::Display*, XEvent* ev, XPointer p) -> Bool {
        return (*reinterpret_cast<Arg*>(p)->match)(*ev) ? True : False;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool found = false;
    while (!display_.lost()) {
        if (XCheckIfEvent(dpy_, &out, predicate, reinterpret_cast<XPointer>(&arg))) {
            found = true;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
    // What was read meanwhile is the display's to handle.
    display_.wakeForQueuedEvents();
    return found;
}

Time DataTransfer::serverTime()
{
    // A property change carries the server's time.
    XChangeProperty(dpy_, helper_, clock_, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XFlush(dpy_);
    XEvent ev;
    if (waitForEvent(
            [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == helper_ &&
                       e.xproperty.atom == clock_;
            },
            ev, conversionTimeout))
        return ev.xproperty.time;
    return CurrentTime;
}

bool DataTransfer::own(Atom selection, std::shared_ptr<msg::DataObject> data)
{
    const Time now = serverTime();
    XSetSelectionOwner(dpy_, selection, helper_, now);
    if (XGetSelectionOwner(dpy_, selection) != helper_) {
        display_.wakeForQueuedEvents();
        return false;
    }
    owned_[selection] = Ownership{std::move(data), now};
    display_.wakeForQueuedEvents();
    return true;
}

void DataTransfer::disown(Atom selection)
{
    auto it = owned_.find(selection);
    if (it == owned_.end())
        return;
    if (XGetSelectionOwner(dpy_, selection) == helper_)
        XSetSelectionOwner(dpy_, selection, None, it->second.since);
    owned_.erase(it);
    display_.wakeForQueuedEvents();
}

std::shared_ptr<msg::DataObject> DataTransfer::owned(Atom selection) const
{
    auto it = owned_.find(selection);
    return it == owned_.end() ? nullptr : it->second.data;
}

::Window DataTransfer::ownerOf(Atom selection)
{
    const ::Window owner = XGetSelectionOwner(dpy_, selection);
    display_.wakeForQueuedEvents();
    return owner;
}

std::shared_ptr<msg::DataObject> DataTransfer::remote(Atom selection, Time time,
                                                      std::optional<std::vector<std::string>> targets)
{
    return std::make_shared<RemoteDataObject>(weak_from_this(), selection, time, std::move(targets));
}

std::optional<std::vector<unsigned char>> DataTransfer::readProperty(Atom property, Atom& type, int& format,
                                                                     bool remove, std::size_t limit)
{
    std::vector<unsigned char> bytes;
    long offset = 0;
    for (;;) {
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The server deletes the property with the read of its last piece, in the same request: a
        // deletion of our own could take away the next part a peer has already written.
        if (XGetWindowProperty(dpy_, helper_, property, offset, 0x100000, remove ? True : False,
                               AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
            return std::nullopt;
        }
        // Items of format 32 come as longs.
        const std::size_t itemSize = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (data) {
            const std::size_t size = count * itemSize;
            if (size > limit - bytes.size()) {
                XFree(data);
                return std::nullopt;
            }
            bytes.insert(bytes.end(), data, data + size);
            XFree(data);
        }
        offset += static_cast<long>(count * static_cast<unsigned long>(format) / 32);
        if (after == 0 || count == 0)
            break;
    }
    return bytes;
}

std::optional<std::vector<unsigned char>> DataTransfer::convert(Atom selection, Atom target, Time time)
{
    if (display_.lost())
        return std::nullopt;
    XDeleteProperty(dpy_, helper_, property_);
    XConvertSelection(dpy_, selection, target, property_, helper_, time);
    XFlush(dpy_);
    XEvent ev;
    if (!waitForEvent(
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == helper_ &&
                       e.xselection.selection == selection;
            },
            ev, conversionTimeout) ||
        ev.xselection.property == None)
        return std::nullopt;

    Atom type = None;
    int format = 0;
    auto bytes = readProperty(property_, type, format, true, maxIncoming);
    if (!bytes || type != incr_)
        return bytes;
    // Step by step: each deletion asks for the next part, an empty part ends it.
    XFlush(dpy_);
    std::vector<unsigned char> all;
    const auto giveUp = std::chrono::steady_clock::now() + maxIncrTime;
    for (;;) {
        if (std::chrono::steady_clock::now() > giveUp)
            return std::nullopt;
        if (!waitForEvent(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == helper_ &&
                           e.xproperty.atom == property_ && e.xproperty.state == PropertyNewValue;
                },
                ev, conversionTimeout))
            return std::nullopt;
        auto part = readProperty(property_, type, format, true, maxIncoming - all.size());
        XFlush(dpy_);
        if (!part)
            return std::nullopt;
        // A notice from before the deletion finds no property; the empty part that ends it has a type.
        if (type == None)
            continue;
        if (part->empty())
            return all;
        all.insert(all.end(), part->begin(), part->end());
    }
}

std::vector<Atom> DataTransfer::targetsOf(Atom selection, Time time)
{
    std::vector<Atom> atoms;
    const auto bytes = convert(selection, targets_, time);
    if (!bytes)
        return atoms;
    const std::size_t n = bytes->size() / sizeof(long);
    for (std::size_t i = 0; i < n; ++i) {
        long v = 0;
        std::memcpy(&v, bytes->data() + i * sizeof(long), sizeof v);
        atoms.push_back(static_cast<Atom>(v));
    }
    return atoms;
}

bool DataTransfer::filter(XEvent& ev)
{
    switch (ev.type) {
    case SelectionRequest:
        if (ev.xselectionrequest.owner != helper_)
            return false;
        answerRequest(ev.xselectionrequest);
        return true;
    case SelectionClear:
        if (ev.xselectionclear.window != helper_)
            return false;
        // Another client took it: what we offered goes.
        owned_.erase(ev.xselectionclear.selection);
        return true;
    case PropertyNotify:
        if (ev.xproperty.window == helper_)
            return true;
        if (ev.xproperty.state == PropertyDelete) {
            for (const Outgoing& o : outgoing_) {
                if (o.requestor == ev.xproperty.window && o.property == ev.xproperty.atom) {
                    continueIncr(ev.xproperty);
                    return true;
                }
            }
        }
        return false;
    default:
        return dnd_->filter(ev);
    }
}

void DataTransfer::answerRequest(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    auto it = owned_.find(request.selection);
    // Old clients name no property: the target stands for it.
    const Atom property = request.property == None ? request.target : request.property;
    if (it != owned_.end() && it->second.data &&
        (request.time == CurrentTime || it->second.since == CurrentTime ||
         request.time >= it->second.since)) {
        ErrorTrap trap(dpy_);
        if (answerTarget(request, property, it->second.data, it->second.since))
            reply.xselection.property = property;
        if (trap.failed())
            reply.xselection.property = None;
    }
    ErrorTrap trap(dpy_);
    XSendEvent(dpy_, request.requestor, False, 0, &reply);
    trap.failed();
}

bool DataTransfer::answerTarget(const XSelectionRequestEvent& request, Atom property,
                                const std::shared_ptr<msg::DataObject>& content, Time owned)
{
    msg::DataObject& data = *content;
    if (request.target == targets_) {
        std::vector<Atom> list{targets_, timestamp_};
        for (const std::string& t : offeredTargets(data))
            list.push_back(atom(t));
        XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
        return true;
    }
    if (request.target == timestamp_) {
        const long t = static_cast<long>(owned);
        XChangeProperty(dpy_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        return true;
    }
    const std::string target = atomName(request.target);
    const std::vector<std::string> offered = offeredTargets(data);
    if (std::find(offered.begin(), offered.end(), target) == offered.end())
        return false;
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(outgoing_, [&](const Outgoing& o) { return now - o.lastStep > staleIncr; });
    // What already goes out in steps is not made again: a requestor that asks over and over, never
    // taking its parts, would otherwise have a copy of the content kept for each request.
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    for (const Outgoing& o : outgoing_) {
        if (o.type == request.target && o.data.lock() == content) {
            bytes = o.bytes;
            break;
        }
    }
    if (!bytes) {
        auto rendered = renderTarget(data, target);
        if (!rendered)
            return false;
        if (rendered->size() <= chunk_) {
            XChangeProperty(dpy_, request.requestor, property, request.target, 8, PropModeReplace,
                            rendered->data(), static_cast<int>(rendered->size()));
            return true;
        }
        bytes = std::make_shared<const std::vector<unsigned char>>(std::move(*rendered));
    }
    // Too large for one request: announced as INCR, then given part by part.
    std::erase_if(outgoing_, [&](const Outgoing& o) {
        return o.requestor == request.requestor && o.property == property;
    });
    XSelectInput(dpy_, request.requestor, PropertyChangeMask);
    const long size = static_cast<long>(bytes->size());
    XChangeProperty(dpy_, request.requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    outgoing_.push_back(
        Outgoing{request.requestor, property, request.target, std::move(bytes), 0, now, content});
    return true;
}

void DataTransfer::continueIncr(const XPropertyEvent& ev)
{
    auto it = std::find_if(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& o) {
        return o.requestor == ev.window && o.property == ev.atom;
    });
    if (it == outgoing_.end())
        return;
    ErrorTrap trap(dpy_);
    const std::size_t n = std::min(chunk_, it->bytes->size() - it->sent);
    XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                    it->bytes->data() + it->sent, static_cast<int>(n));
    it->sent += n;
    it->lastStep = std::chrono::steady_clock::now();
    // The empty part that ends the transfer has gone out.
    if (n == 0 || trap.failed()) {
        const ::Window requestor = it->requestor;
        outgoing_.erase(it);
        if (std::none_of(outgoing_.begin(), outgoing_.end(),
                         [&](const Outgoing& o) { return o.requestor == requestor; }))
            XSelectInput(dpy_, requestor, NoEventMask);
    }
    XFlush(dpy_);
}

}  // namespace os::x11
