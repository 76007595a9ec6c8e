#pragma once
// Drag and drop for framework code: what is being dragged is read, and drags are started, through
// the process-wide drag-and-drop delegate; windows with the drop-target style turn drags over them
// into EventCode::DragOver, Drop and DragLeave. UI thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/msg/DataObject.h"
#include "vt/gp/Path.h"

namespace VT::UIA {

class ClipBoardFormat;
class EventTarget;
class Picture;
class WindowBase;

// What a drag event's record points to: the data object of the drag in progress.
class DragDataHolder {
public:
    explicit DragDataHolder(std::shared_ptr<os::msg::DataObject> data) : data_(std::move(data)) {}
    os::msg::DataObject* getDataObject() const { return data_.get(); }
    const std::shared_ptr<os::msg::DataObject>& shared() const { return data_; }

private:
    std::shared_ptr<os::msg::DataObject> data_;
};

// The record an internal drag carries: a type identifier (typeIdForName) in front of whatever the
// program's own kind of payload holds. It lives for the length of the drag.
struct DragPayload {
    virtual ~DragPayload() = default;
    std::int32_t typeId = 0;
};

// The picture that follows the pointer, and the pixel of it that stays under the pointer.
struct DragImage {
    const Picture* picture = nullptr;
    std::int32_t hotSpotX = 0;
    std::int32_t hotSpotY = 0;
};

class IDragDropDelegate {
public:
    virtual ~IDragDropDelegate() = default;
    virtual DragPayload* getInternalData(DragDataHolder* drag, std::int32_t type) = 0;
    virtual bool readFormat(DragDataHolder* drag, ClipBoardFormat& format) = 0;
    virtual bool hasInternalData(DragDataHolder* drag, std::int32_t type) = 0;
    virtual bool hasFormat(DragDataHolder* drag, std::uint16_t formatId) = 0;
    virtual os::msg::DataObject* getDataObject(DragDataHolder* drag) = 0;
    virtual std::optional<std::vector<GP::Path>> getFileList(DragDataHolder* drag) = 0;
    virtual std::optional<std::string> getText(DragDataHolder* drag) = 0;
    virtual std::uintptr_t getInternalValue(DragDataHolder* drag) = 0;
    virtual bool hasText(DragDataHolder* drag) = 0;
    virtual bool hasFileList(DragDataHolder* drag) = 0;
    virtual std::int32_t typeIdForName(const std::string& name) = 0;
    virtual void startTextDrag(const std::string& utf8, std::uint32_t allowedEffects) = 0;
    virtual void startInternalDrag(DragPayload* payload, std::uint32_t allowedEffects, WindowBase* source,
                                   const DragImage* image) = 0;
    virtual void startInternalDragWithTarget(EventTarget* finishTarget, DragPayload* payload,
                                             std::uint32_t allowedEffects, WindowBase* source,
                                             const DragImage* image) = 0;
};

// The delegate of the windowing framework: reads from the drag's data object, starts drags with
// the platform's drag and drop. Each start returns when the drag has ended.
class WindowingDragDropDelegate : public IDragDropDelegate {
public:
    DragPayload* getInternalData(DragDataHolder* drag, std::int32_t type) override;
    bool readFormat(DragDataHolder* drag, ClipBoardFormat& format) override;
    bool hasInternalData(DragDataHolder* drag, std::int32_t type) override;
    bool hasFormat(DragDataHolder* drag, std::uint16_t formatId) override;
    os::msg::DataObject* getDataObject(DragDataHolder* drag) override;
    std::optional<std::vector<GP::Path>> getFileList(DragDataHolder* drag) override;
    std::optional<std::string> getText(DragDataHolder* drag) override;
    std::uintptr_t getInternalValue(DragDataHolder* drag) override;
    bool hasText(DragDataHolder* drag) override;
    bool hasFileList(DragDataHolder* drag) override;
    std::int32_t typeIdForName(const std::string& name) override;
    void startTextDrag(const std::string& utf8, std::uint32_t allowedEffects) override;
    void startInternalDrag(DragPayload* payload, std::uint32_t allowedEffects, WindowBase* source,
                           const DragImage* image) override;
    void startInternalDragWithTarget(EventTarget* finishTarget, DragPayload* payload,
                                     std::uint32_t allowedEffects, WindowBase* source,
                                     const DragImage* image) override;
};

// Answers nothing and starts nothing.
class NOPDragDropDelegate : public IDragDropDelegate {
public:
    DragPayload* getInternalData(DragDataHolder*, std::int32_t) override { return nullptr; }
    bool readFormat(DragDataHolder*, ClipBoardFormat&) override { return false; }
    bool hasInternalData(DragDataHolder*, std::int32_t) override { return false; }
    bool hasFormat(DragDataHolder*, std::uint16_t) override { return false; }
    os::msg::DataObject* getDataObject(DragDataHolder*) override { return nullptr; }
    std::optional<std::vector<GP::Path>> getFileList(DragDataHolder*) override { return std::nullopt; }
    std::optional<std::string> getText(DragDataHolder*) override { return std::nullopt; }
    std::uintptr_t getInternalValue(DragDataHolder*) override { return 0; }
    bool hasText(DragDataHolder*) override { return false; }
    bool hasFileList(DragDataHolder*) override { return false; }
    std::int32_t typeIdForName(const std::string&) override { return 0; }
    void startTextDrag(const std::string&, std::uint32_t) override {}
    void startInternalDrag(DragPayload*, std::uint32_t, WindowBase*, const DragImage*) override {}
    void startInternalDragWithTarget(EventTarget*, DragPayload*, std::uint32_t, WindowBase*,
                                     const DragImage*) override
    {
    }
};

// Installs the process-wide delegate (owned; a do-nothing one for null) and deletes the previous.
void setDragDropDelegate(IDragDropDelegate* delegate);
IDragDropDelegate& getDragDropDelegate();

// An event target that goes away during a drag: it stops being the drag's current target, one of
// its notified targets or its finish target.
void forgetDragTarget(EventTarget* target);

bool dragDataHasFormat(DragDataHolder* drag, std::uint16_t formatId);
bool getDragData(DragDataHolder* drag, ClipBoardFormat& format);
std::uintptr_t getInternalDragData(DragDataHolder* drag);

namespace DETAIL {
// One identifier per name for the process: the first new name gets 0x3F3F3F3F + 1, the next + 2.
std::int32_t typeIdForName(const std::string& name);
}  // namespace DETAIL

}  // namespace VT::UIA
