#include "vt/uia/DragDrop.h"

#include <map>
#include <mutex>

#include "DropTargetState.h"
#include "WindowImpl.h"
#include "vt/uia/ClipBoardFormat.h"
#include "vt/uia/Clipboard.h"
#include "vt/uia/InternalClipBoardFormat.h"

namespace VT::UIA {
namespace {

std::unique_ptr<IDragDropDelegate>& installedDelegate()
{
    static std::unique_ptr<IDragDropDelegate> delegate = std::make_unique<NOPDragDropDelegate>();
    return delegate;
}

bool readInternal(DragDataHolder* drag, InternalClipBoardFormat& out)
{
    return drag && drag->getDataObject() && readDataObjectFormat(*drag->getDataObject(), out);
}

// The window an internal drag starts from travels as its system window's handle, which is never
// reused, so a window that went during the drag is never mistaken for another.
std::uintptr_t sourceWindowValue(WindowBase* source)
{
    return source ? DETAIL::systemWindowOf(*source).value() : 0;
}

}  // namespace

namespace DETAIL {

std::int32_t typeIdForName(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::int32_t> ids;
    static std::int32_t counter = 0x3F3F3F3F;  // "????" read as a little-endian integer
    std::lock_guard lock(mutex);
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    ids.emplace(name, ++counter);
    return counter;
}

DropTargetState& dropTargetState()
{
    static DropTargetState state;
    return state;
}

}  // namespace DETAIL

void setDragDropDelegate(IDragDropDelegate* delegate)
{
    installedDelegate().reset(delegate ? delegate : new NOPDragDropDelegate);
}

IDragDropDelegate& getDragDropDelegate() { return *installedDelegate(); }

void forgetDragTarget(EventTarget* target)
{
    DETAIL::DropTargetState& state = DETAIL::dropTargetState();
    if (state.currentTarget == target) {
        state.currentTarget = nullptr;
        state.acceptedEffect = 0;
    }
    std::erase(state.notifiedTargets, target);
    if (state.finishTarget == target)
        state.finishTarget = nullptr;
    if (state.leavingTarget == target)
        state.leavingTarget = nullptr;
}

bool dragDataHasFormat(DragDataHolder* drag, std::uint16_t formatId)
{
    return getDragDropDelegate().hasFormat(drag, formatId);
}

bool getDragData(DragDataHolder* drag, ClipBoardFormat& format)
{
    return getDragDropDelegate().readFormat(drag, format);
}

std::uintptr_t getInternalDragData(DragDataHolder* drag)
{
    return getDragDropDelegate().getInternalValue(drag);
}

DragPayload* WindowingDragDropDelegate::getInternalData(DragDataHolder* drag, std::int32_t type)
{
    InternalClipBoardFormat internal;
    if (!readInternal(drag, internal) || internal.getFirst() == 0)
        return nullptr;
    auto* payload = reinterpret_cast<DragPayload*>(internal.getFirst());
    return payload->typeId == type ? payload : nullptr;
}

bool WindowingDragDropDelegate::readFormat(DragDataHolder* drag, ClipBoardFormat& format)
{
    return drag && drag->getDataObject() && readDataObjectFormat(*drag->getDataObject(), format);
}

bool WindowingDragDropDelegate::hasInternalData(DragDataHolder* drag, std::int32_t type)
{
    return getInternalData(drag, type) != nullptr;
}

bool WindowingDragDropDelegate::hasFormat(DragDataHolder* drag, std::uint16_t formatId)
{
    return drag && drag->getDataObject() &&
           drag->getDataObject()->queryGetData(os::msg::FormatEtc{formatId}) == os::msg::hr::ok;
}

os::msg::DataObject* WindowingDragDropDelegate::getDataObject(DragDataHolder* drag)
{
    return drag ? drag->getDataObject() : nullptr;
}

std::optional<std::vector<GP::Path>> WindowingDragDropDelegate::getFileList(DragDataHolder* drag)
{
    FileListClipBoardFormat list;
    if (!readFormat(drag, list))
        return std::nullopt;
    return std::move(list.files);
}

std::optional<std::string> WindowingDragDropDelegate::getText(DragDataHolder* drag)
{
    TextClipBoardFormat text;
    if (!readFormat(drag, text))
        return std::nullopt;
    return text.getText();
}

std::uintptr_t WindowingDragDropDelegate::getInternalValue(DragDataHolder* drag)
{
    InternalClipBoardFormat internal;
    return readInternal(drag, internal) ? internal.getFirst() : 0;
}

bool WindowingDragDropDelegate::hasText(DragDataHolder* drag)
{
    return hasFormat(drag, unicodeTextFormatId());
}

bool WindowingDragDropDelegate::hasFileList(DragDataHolder* drag)
{
    return hasFormat(drag, fileListFormatId());
}

std::int32_t WindowingDragDropDelegate::typeIdForName(const std::string& name)
{
    return DETAIL::typeIdForName(name);
}

void WindowingDragDropDelegate::startTextDrag(const std::string& utf8, std::uint32_t allowedEffects)
{
    TextClipBoardFormat text(utf8);
    DETAIL::runDrag(text, allowedEffects, nullptr, nullptr);
}

void WindowingDragDropDelegate::startInternalDrag(DragPayload* payload, std::uint32_t allowedEffects,
                                                  WindowBase* source, const DragImage* image)
{
    InternalClipBoardFormat internal(reinterpret_cast<std::uintptr_t>(payload), sourceWindowValue(source));
    DETAIL::runDrag(internal, allowedEffects, nullptr, image);
}

void WindowingDragDropDelegate::startInternalDragWithTarget(EventTarget* finishTarget, DragPayload* payload,
                                                            std::uint32_t allowedEffects, WindowBase* source,
                                                            const DragImage* image)
{
    InternalClipBoardFormat internal(reinterpret_cast<std::uintptr_t>(payload), sourceWindowValue(source));
    DETAIL::runDrag(internal, allowedEffects, finishTarget, image);
}

}  // namespace VT::UIA
