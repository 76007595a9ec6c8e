#pragma once
// The drop target of a window with the drop-target style: drags over the window become
// EventCode::DragOver, Drop and DragLeave for the window and the targets that accept them.
#include <memory>

#include "os/msg/DragDrop.h"
#include "vt/uia/DragDrop.h"
#include "vt/uia/EventCode.h"

namespace VT::UIA::DETAIL {

class WindowImplBaseWin32;

class DropTargetImplWin32 final : public os::msg::DropTarget {
public:
    // Registers with the display for the window's system window.
    explicit DropTargetImplWin32(WindowImplBaseWin32& window);
    // Revokes the registration and lets go of the drag's data.
    ~DropTargetImplWin32() override;
    DropTargetImplWin32(const DropTargetImplWin32&) = delete;
    DropTargetImplWin32& operator=(const DropTargetImplWin32&) = delete;

    bool isRegistered() const { return registered_; }
    // Whether the data of a drag in progress is held.
    bool holdsData() const { return held_ != nullptr; }

    os::msg::HResult dragEnter(std::shared_ptr<os::msg::DataObject> data, std::uint32_t keyState,
                               os::msg::Point screen, std::uint32_t& effect) override;
    os::msg::HResult dragOver(std::uint32_t keyState, os::msg::Point screen, std::uint32_t& effect) override;
    os::msg::HResult dragLeave() override;
    os::msg::HResult drop(std::shared_ptr<os::msg::DataObject> data, std::uint32_t keyState,
                          os::msg::Point screen, std::uint32_t& effect) override;

private:
    void fillPosition(DragEventData& record, std::uint32_t keyState, os::msg::Point screen);
    void dragOverStep(std::uint32_t keyState, os::msg::Point screen, std::uint32_t& effect);
    bool route(DragEventData& record);
    void release();

    WindowImplBaseWin32& window_;
    os::msg::WindowHandle handle_;
    bool registered_ = false;
    std::shared_ptr<os::msg::DataObject> held_;
    std::unique_ptr<DragDataHolder> holder_;
};

}  // namespace VT::UIA::DETAIL
