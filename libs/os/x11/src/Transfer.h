#pragma once
// Data between this program and the other clients of the display: the selections it owns (the
// CLIPBOARD, and the XdndSelection of a drag it started) answered from their data objects, large
// answers given in INCR steps, and conversions of other clients' selections, read without the
// display's pump and never waited for beyond a time-out.
#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "X11Display.h"
#include "os/msg/Clipboard.h"
#include "os/msg/DataObject.h"
#include "os/msg/DragDrop.h"

namespace os::x11 {

class Xdnd;

class DataTransfer final : public EventFilter, public std::enable_shared_from_this<DataTransfer> {
public:
    static std::shared_ptr<DataTransfer> create(X11Display& display);
    ~DataTransfer() override;
    DataTransfer(const DataTransfer&) = delete;
    DataTransfer& operator=(const DataTransfer&) = delete;

    bool filter(XEvent& ev) override;

    X11Display& display() { return display_; }
    ::Display* dpy() const { return dpy_; }
    // The window that owns this program's selections and receives the conversions it asks for.
    ::Window helper() const { return helper_; }
    Atom atom(const std::string& name);
    std::string atomName(Atom atom);

    // Takes the selection for `data` at the server's present time; false when another client kept it.
    bool own(Atom selection, std::shared_ptr<msg::DataObject> data);
    void disown(Atom selection);
    // What this program offers under a selection it still owns, else null.
    std::shared_ptr<msg::DataObject> owned(Atom selection) const;
    ::Window ownerOf(Atom selection);

    // The bytes another client gives for `target` (INCR transfers included); nothing when it
    // refuses or does not answer in time.
    std::optional<std::vector<unsigned char>> convert(Atom selection, Atom target, Time time);
    std::vector<Atom> targetsOf(Atom selection, Time time);
    // A data object over another client's selection; `targets`, when given, are what it offers
    // (a drag's type list), else the selection is asked for its TARGETS.
    std::shared_ptr<msg::DataObject> remote(Atom selection, Time time,
                                            std::optional<std::vector<std::string>> targets = std::nullopt);

    // Reads the connection (leaving other events queued for the display) until `match` takes one.
    bool waitForEvent(const std::function<bool(const XEvent&)>& match, XEvent& out,
                      std::chrono::milliseconds timeout);
    Time serverTime();

    msg::Clipboard& clipboard() { return *clipboard_; }
    msg::DragDrop& dragDrop();

    static constexpr auto conversionTimeout = std::chrono::seconds(3);

private:
    explicit DataTransfer(X11Display& display);
    void answerRequest(const XSelectionRequestEvent& request);
    bool answerTarget(const XSelectionRequestEvent& request, Atom property,
                      const std::shared_ptr<msg::DataObject>& data, Time owned);
    void continueIncr(const XPropertyEvent& ev);
    // Nothing when the property holds more than `limit` bytes.
    std::optional<std::vector<unsigned char>> readProperty(Atom property, Atom& type, int& format,
                                                           bool remove, std::size_t limit);

    struct Ownership {
        std::shared_ptr<msg::DataObject> data;
        Time since = CurrentTime;
    };
    // An answer given in steps: the next step goes when the requestor deletes the property.
    struct Outgoing {
        ::Window requestor;
        Atom property;
        Atom type;
        // Shared by every answer in steps of the same content and target.
        std::shared_ptr<const std::vector<unsigned char>> bytes;
        std::size_t sent = 0;
        std::chrono::steady_clock::time_point lastStep;
        std::weak_ptr<msg::DataObject> data;
    };

    X11Display& display_;
    ::Display* dpy_;
    ::Window helper_ = 0;
    Atom incr_ = 0, targets_ = 0, timestamp_ = 0, multiple_ = 0, property_ = 0, clock_ = 0;
    std::size_t chunk_ = 0;
    std::map<Atom, Ownership> owned_;
    std::vector<Outgoing> outgoing_;
    std::unique_ptr<msg::Clipboard> clipboard_;
    std::unique_ptr<Xdnd> dnd_;
};

}  // namespace os::x11
