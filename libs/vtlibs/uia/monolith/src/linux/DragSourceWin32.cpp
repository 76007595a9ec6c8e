// Drags started by this program: the data object of the format, the drop source that watches the
// keys, the picture that follows the pointer, and the finish event.
#include "common/DirectDataObject.h"
#include "common/DropTargetState.h"
#include "os/msg/DragDrop.h"
#include "os/msg/Ole.h"
#include "vt/uia/DeviceContext.h"
#include "vt/uia/DragDrop.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/EventTarget.h"
#include "vt/uia/Picture.h"

namespace VT::UIA::DETAIL {
namespace {

class DropSourceImplWin32 final : public os::msg::DropSource {
public:
    os::msg::HResult queryContinueDrag(bool escapePressed, std::uint32_t keyState) override
    {
        if (escapePressed) {
            cancelled = 1;
            return os::msg::hr::dragDropCancel;
        }
        return (keyState & os::msg::mkState::buttons) ? os::msg::hr::ok : os::msg::hr::dragDropDrop;
    }
    os::msg::HResult giveFeedback(std::uint32_t) override { return os::msg::hr::dragDropUseDefaultCursors; }

    std::uint8_t cancelled = 0;
};

// The picture's first frame, made in a memory paint context; its transparency decides whether the
// image is shown with its alpha.
os::msg::DragImage imageOf(const DragImage& image)
{
    os::msg::DragImage out;
    const Picture& p = *image.picture;
    PictureDC dc(p);
    if (!dc.hasBitmap())
        return out;
    out.width = dc.getBitmapWidth();
    out.height = dc.getBitmapHeight();
    out.pixels = dc.takeBitmap();
    out.hotSpot = os::msg::Point{image.hotSpotX, image.hotSpotY};
    out.transparent = p.hasTransparency();
    return out;
}

}  // namespace

std::int32_t runDrag(ClipBoardFormat& format, std::uint32_t allowedEffects, EventTarget* finishTarget,
                     const DragImage* image)
{
    DropTargetState& state = dropTargetState();
    state.finishTarget = finishTarget;
    auto data = std::make_shared<DirectDataObject>(format);

    os::msg::oleInitialize();
    DropSourceImplWin32 source;
    os::msg::DragImage picture;
    const bool withImage = image && image->picture;
    if (withImage)
        picture = imageOf(*image);
    std::uint32_t effect = 0;
    os::msg::dragDrop().doDragDrop(data, source, allowedEffects,
                                   withImage && picture.width > 0 ? &picture : nullptr, effect);
    const std::int32_t result =
        source.cancelled ? 64 : (effect != 0 ? static_cast<std::int32_t>(effect) : 128);
    os::msg::oleUninitialize();

    if (EventTarget* finish = state.finishTarget) {
        DragFinishedEventData finished{result};
        finish->sendEvent(EventCode::DragFinished, &finished);
        for (EventTarget* t : std::vector<EventTarget*>(state.notifiedTargets))
            t->sendNotification(EventCode::DragFinished, &finished);
        state.notifiedTargets.clear();
        state.finishTarget = nullptr;
    }
    data.reset();
    return result;
}

}  // namespace VT::UIA::DETAIL
