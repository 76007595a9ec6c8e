#include "osimpl/DropTargetImplWin32.h"

#include <utility>

#include "common/DropTargetState.h"
#include "os/msg/Ole.h"
#include "osimpl/WindowImplWin32.h"
#include "vt/uia/Clipboard.h"
#include "vt/uia/InternalClipBoardFormat.h"

namespace VT::UIA::DETAIL {
namespace {

constexpr std::uint32_t scrollEffect = os::msg::dropEffect::scroll;

std::int32_t modifiersOf(std::uint32_t keyState)
{
    std::int32_t m = 0;
    if (keyState & os::msg::mkState::shift)
        m |= Modifier::Shift;
    if (keyState & os::msg::mkState::control)
        m |= Modifier::Ctrl;
    if (keyState & os::msg::mkState::alt)
        m |= Modifier::Alt;
    return m;
}

}  // namespace

DropTargetImplWin32::DropTargetImplWin32(WindowImplBaseWin32& window)
    : window_(window),
      handle_(window.handle())
{
    os::msg::oleInitialize();
    registered_ = os::msg::dragDrop().registerDropTarget(handle_, this);
}

DropTargetImplWin32::~DropTargetImplWin32()
{
    if (registered_)
        os::msg::dragDrop().revokeDropTarget(handle_);
    // A window that goes in the middle of a drag takes no part in it any more.
    DropTargetState& state = dropTargetState();
    if (held_) {
        state.currentTarget = nullptr;
        state.acceptedEffect = 0;
        state.notifiedTargets.clear();
    }
    release();
    os::msg::oleUninitialize();
}

void DropTargetImplWin32::release()
{
    holder_.reset();
    held_.reset();
}

void DropTargetImplWin32::fillPosition(DragEventData& record, std::uint32_t keyState, os::msg::Point screen)
{
    GP::Point p{screen.x, screen.y};
    window_.screenToClient(p);
    record.x = p.x;
    record.y = p.y;
    record.modifiers = modifiersOf(keyState);
}

bool DropTargetImplWin32::route(DragEventData& record)
{
    DropTargetState& state = dropTargetState();
    // Kept in the state, so that a target that goes while the drag is offered is not told.
    state.leavingTarget = state.currentTarget;
    state.currentTarget = nullptr;
    state.acceptedEffect = 0;

    // Internal data stays within the window it was dragged from.
    bool offer = true;
    InternalClipBoardFormat internal;
    if (held_ && readDataObjectFormat(*held_, internal) && internal.getSecond() != 0)
        offer = internal.getSecond() == handle_.value();
    bool answer = false;
    if (offer) {
        answer = window_.sendEvent(EventCode::DragOver, &record, false);
        for (EventTarget* t : std::vector<EventTarget*>(state.notifiedTargets))
            t->sendNotification(EventCode::DragOver, &record);
    }
    if (answer) {
        if (record.acceptingTarget) {
            state.currentTarget = record.acceptingTarget;
            state.acceptedEffect = record.effect & ~scrollEffect;
        } else if (record.effect == scrollEffect && !record.notifiedTargets.empty()) {
            state.currentTarget = record.notifiedTargets.front();
            state.acceptedEffect = 0;
        }
    }
    EventTarget* const previous = std::exchange(state.leavingTarget, nullptr);
    if (previous && previous != state.currentTarget)
        previous->sendEvent(EventCode::DragLeave, nullptr);
    state.notifiedTargets = record.notifiedTargets;
    return answer;
}

void DropTargetImplWin32::dragOverStep(std::uint32_t keyState, os::msg::Point screen, std::uint32_t& effect)
{
    DragEventData record;
    fillPosition(record, keyState, screen);
    record.data = holder_.get();
    record.effect = 0;
    record.allowedEffects = effect;
    effect = route(record) ? record.effect : 0;
}

os::msg::HResult DropTargetImplWin32::dragEnter(std::shared_ptr<os::msg::DataObject> data,
                                                std::uint32_t keyState, os::msg::Point screen,
                                                std::uint32_t& effect)
{
    held_ = std::move(data);
    holder_ = std::make_unique<DragDataHolder>(held_);
    dragOverStep(keyState, screen, effect);
    return os::msg::hr::ok;
}

os::msg::HResult DropTargetImplWin32::dragOver(std::uint32_t keyState, os::msg::Point screen,
                                               std::uint32_t& effect)
{
    dragOverStep(keyState, screen, effect);
    return os::msg::hr::ok;
}

os::msg::HResult DropTargetImplWin32::dragLeave()
{
    release();
    DropTargetState& state = dropTargetState();
    EventTarget* previous = state.currentTarget;
    state.currentTarget = nullptr;
    state.acceptedEffect = 0;
    if (previous)
        previous->sendEvent(EventCode::DragLeave, nullptr);
    for (EventTarget* t : std::vector<EventTarget*>(state.notifiedTargets))
        t->sendNotification(EventCode::DragLeave, nullptr);
    state.notifiedTargets.clear();
    return os::msg::hr::ok;
}

os::msg::HResult DropTargetImplWin32::drop(std::shared_ptr<os::msg::DataObject> data, std::uint32_t keyState,
                                           os::msg::Point screen, std::uint32_t& effect)
{
    // The drag's data is let go before the handlers run: one of them may close the window, and
    // this drop target with it.
    release();
    DropTargetState& state = dropTargetState();
    DragDataHolder holder(std::move(data));
    DragEventData record;
    fillPosition(record, keyState, screen);
    record.data = &holder;
    record.effect = state.acceptedEffect;
    EventTarget* target = state.currentTarget;
    if (target && state.acceptedEffect != 0)
        target->sendEvent(EventCode::Drop, &record);
    // A target that went during its drop was forgotten (forgetDragTarget) and hears no leave.
    if (target && state.currentTarget == target)
        target->sendEvent(EventCode::DragLeave, nullptr);
    state.currentTarget = nullptr;
    state.acceptedEffect = 0;
    state.notifiedTargets.clear();
    effect = record.effect;
    return os::msg::hr::ok;
}

}  // namespace VT::UIA::DETAIL
