#pragma once
// Drag and drop between the windows of any program on the desktop: drop targets registered for
// windows, and drags started by this program, with the numbers of their Windows counterparts. The
// real service is the display's; the headless one plays drags from a script. UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "os/msg/DataObject.h"
#include "os/msg/Message.h"

namespace os::msg {

namespace dropEffect {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t copy = 1;
inline constexpr std::uint32_t move = 2;
inline constexpr std::uint32_t link = 4;
inline constexpr std::uint32_t scroll = 0x80000000u;
}  // namespace dropEffect

// The key state of drag notifications.
namespace mkState {
inline constexpr std::uint32_t lButton = 0x1;
inline constexpr std::uint32_t rButton = 0x2;
inline constexpr std::uint32_t shift = 0x4;
inline constexpr std::uint32_t control = 0x8;
inline constexpr std::uint32_t mButton = 0x10;
inline constexpr std::uint32_t alt = 0x20;
inline constexpr std::uint32_t buttons = lButton | rButton | mButton;
}  // namespace mkState

// What a window does with drags over it. `effect` comes in as the effects the source allows and
// goes out as the one the target grants. Points are on the screen.
class DropTarget {
public:
    virtual ~DropTarget() = default;
    virtual HResult dragEnter(std::shared_ptr<DataObject> data, std::uint32_t keyState, Point screen,
                              std::uint32_t& effect) = 0;
    virtual HResult dragOver(std::uint32_t keyState, Point screen, std::uint32_t& effect) = 0;
    virtual HResult dragLeave() = 0;
    virtual HResult drop(std::shared_ptr<DataObject> data, std::uint32_t keyState, Point screen,
                         std::uint32_t& effect) = 0;
};

// The side of a drag this program started: whether it goes on, and how it looks.
class DropSource {
public:
    virtual ~DropSource() = default;
    // hr::ok to go on, hr::dragDropDrop to drop, hr::dragDropCancel to cancel.
    virtual HResult queryContinueDrag(bool escapePressed, std::uint32_t keyState) = 0;
    virtual HResult giveFeedback(std::uint32_t effect) = 0;
};

// The picture that follows the pointer during a drag: 0xAARRGGBB, straight alpha, rows top-down.
struct DragImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    Point hotSpot;  // the pixel under the pointer
    bool transparent = false;
};

class DragDrop {
public:
    virtual ~DragDrop() = default;

    virtual bool isReal() const = 0;
    // False for a window without a surface, or one that has a target already. `target` is not owned
    // and must stay until it is revoked.
    virtual bool registerDropTarget(WindowHandle window, DropTarget* target) = 0;
    virtual void revokeDropTarget(WindowHandle window) = 0;
    // Runs the drag until it ends, serving the thread's messages meanwhile: hr::dragDropDrop with
    // the effect the target granted (none when nothing accepted), hr::dragDropCancel, or a failure.
    virtual HResult doDragDrop(std::shared_ptr<DataObject> data, DropSource& source,
                               std::uint32_t allowedEffects, const DragImage* image,
                               std::uint32_t& effect) = 0;
};

// The process's drag and drop: the installed one, or the headless one.
DragDrop& dragDrop();
// Installs `service` (not owned), or the headless one again for nullptr; answers the previous one.
DragDrop* setDragDrop(DragDrop* service);

// Drags without a desktop follow a script: each step puts the pointer over a window (a point on
// the screen) with a key state, or presses Escape. A step without a button held drops; a drag
// that runs out of steps drops where it is.
struct DragStep {
    WindowHandle window;
    Point screen;
    std::uint32_t keyState = mkState::lButton;
    bool escape = false;
};
DragDrop& headlessDragDrop();
// The script of the next drag (used up by it).
void setHeadlessDragScript(std::vector<DragStep> steps);
// The picture the last headless drag was given (empty when none).
DragImage headlessLastDragImage();

}  // namespace os::msg
