#pragma once
// Drag and drop over the XDND protocol (version 5), as target for the surfaces that registered a
// drop target and as source for drags this program starts.
#include <X11/Xlib.h>

#include <map>
#include <memory>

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

private:
    DataTransfer& transfer_;
};

}  // namespace os::x11
