#pragma once
// Drag and drop over the XDND protocol (version 5): as target for the surfaces that registered a
// drop target, and as source for drags this program starts, with a picture that follows the
// pointer in a small override-redirect window. Drags between this program's own windows go the
// same road, through the server; only their data is taken from the process directly.
#include <X11/Xlib.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/msg/DragDrop.h"

namespace os::x11 {

class DataTransfer;

class Xdnd final : public msg::DragDrop {
public:
    explicit Xdnd(DataTransfer& transfer);
    ~Xdnd() override;
    Xdnd(const Xdnd&) = delete;
    Xdnd& operator=(const Xdnd&) = delete;

    bool filter(XEvent& ev);

    bool isReal() const override { return true; }
    bool registerDropTarget(msg::WindowHandle window, msg::DropTarget* target) override;
    void revokeDropTarget(msg::WindowHandle window) override;
    msg::HResult doDragDrop(std::shared_ptr<msg::DataObject> data, msg::DropSource& source,
                            std::uint32_t allowedEffects, const msg::DragImage* image,
                            std::uint32_t& effect) override;

    // The override-redirect window of the drag in progress, 0 without one.
    ::Window imageWindow() const;

    static constexpr int version = 5;

private:
    struct Registered {
        msg::WindowHandle handle;
        msg::DropTarget* target;
    };
    // A drag of another client (or of this one) over one of our surfaces.
    struct Incoming {
        ::Window source = 0;
        ::Window window = 0;
        int version = 0;
        std::vector<std::string> types;
        std::shared_ptr<msg::DataObject> data;
        bool entered = false;
        msg::Point last;
        std::uint32_t allowed = 0;
    };
    struct Outgoing;

    void sendClient(::Window to, Atom type, long l0, long l1, long l2, long l3, long l4);
    void onEnter(const XClientMessageEvent& ev, Registered& target);
    void onPosition(const XClientMessageEvent& ev, Registered& target);
    void onLeave(const XClientMessageEvent& ev, Registered& target);
    void onDrop(const XClientMessageEvent& ev, Registered& target);
    void endIncoming();
    std::uint32_t keyState();
    std::uint32_t effectOf(Atom action) const;
    Atom actionOf(std::uint32_t effect, std::uint32_t preferred) const;

    // Source side.
    bool sourceEvent(XEvent& ev);
    void pointerAt(int x, int y, unsigned int state, Time time);
    void sendPosition();
    void finishDrag(bool drop);
    std::pair<::Window, int> targetAt(int x, int y);
    void showImage(const msg::DragImage& image);
    void drawImage();

    DataTransfer& transfer_;
    ::Display* dpy_;
    std::map<std::string, Atom> atoms_;
    Atom a(const char* name);
    std::map<::Window, Registered> targets_;
    std::optional<Incoming> in_;
    std::unique_ptr<Outgoing> out_;
};

}  // namespace os::x11
