#include "Xdnd.h"

#include "Transfer.h"

namespace os::x11 {

Xdnd::Xdnd(DataTransfer& transfer) : transfer_(transfer) {}
Xdnd::~Xdnd() = default;
bool Xdnd::filter(XEvent&) { return false; }
bool Xdnd::registerDropTarget(msg::WindowHandle, msg::DropTarget*) { return false; }
void Xdnd::revokeDropTarget(msg::WindowHandle) {}
msg::HResult Xdnd::doDragDrop(std::shared_ptr<msg::DataObject>, msg::DropSource&, std::uint32_t,
                              const msg::DragImage*, std::uint32_t& effect)
{
    effect = 0;
    return msg::hr::fail;
}

}  // namespace os::x11
