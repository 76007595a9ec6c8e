#include "os/msg/DragDrop.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace os::msg {
namespace {

class HeadlessDragDrop final : public DragDrop {
public:
    bool isReal() const override { return false; }

    bool registerDropTarget(WindowHandle window, DropTarget* target) override
    {
        if (!window || !target || targets_.count(window) != 0)
            return false;
        targets_[window] = target;
        return true;
    }

    void revokeDropTarget(WindowHandle window) override { targets_.erase(window); }

    HResult doDragDrop(std::shared_ptr<DataObject> data, DropSource& source, std::uint32_t allowed,
                       const DragImage* image, std::uint32_t& effect) override
    {
        effect = dropEffect::none;
        if (!data)
            return hr::invalidArg;
        std::vector<DragStep> steps;
        {
            std::lock_guard lock(mutex_);
            steps = std::exchange(script_, {});
            lastImage_ = image ? *image : DragImage{};
        }
        WindowHandle over;
        Point at;
        for (std::size_t i = 0;; ++i) {
            const bool played = i < steps.size();
            const DragStep step = played ? steps[i] : DragStep{over, at, 0, false};
            // A release where the pointer already is moves nothing.
            const bool moves =
                (step.keyState & mkState::buttons) != 0 || step.window != over || step.screen != at;
            if (played && !step.escape && moves) {
                // The pointer goes there first; the source then hears of the keys.
                std::uint32_t granted = allowed;
                if (step.window != over) {
                    if (DropTarget* left = targetOf(over))
                        left->dragLeave();
                    over = step.window;
                    if (DropTarget* entered = targetOf(over))
                        entered->dragEnter(data, step.keyState, step.screen, granted);
                    else
                        granted = dropEffect::none;
                } else if (DropTarget* target = targetOf(over)) {
                    target->dragOver(step.keyState, step.screen, granted);
                } else {
                    granted = dropEffect::none;
                }
                at = step.screen;
                source.giveFeedback(granted);
            }
            const HResult verdict = source.queryContinueDrag(step.escape, step.keyState);
            DropTarget* target = targetOf(over);
            if (verdict == hr::dragDropCancel) {
                if (target)
                    target->dragLeave();
                return hr::dragDropCancel;
            }
            if (verdict == hr::dragDropDrop) {
                if (!target)
                    return hr::dragDropDrop;
                std::uint32_t granted = allowed;
                target->drop(data, step.keyState, at, granted);
                effect = granted & allowed;
                return hr::dragDropDrop;
            }
            if (!played && verdict == hr::ok)
                return hr::fail;  // a source that never lets go of a finished script
        }
    }

    void setScript(std::vector<DragStep> steps)
    {
        std::lock_guard lock(mutex_);
        script_ = std::move(steps);
    }

    DragImage lastImage()
    {
        std::lock_guard lock(mutex_);
        return lastImage_;
    }

private:
    DropTarget* targetOf(WindowHandle window)
    {
        auto it = targets_.find(window);
        return it == targets_.end() ? nullptr : it->second;
    }

    std::unordered_map<WindowHandle, DropTarget*> targets_;
    std::mutex mutex_;
    std::vector<DragStep> script_;
    DragImage lastImage_;
};

HeadlessDragDrop& headless()
{
    static HeadlessDragDrop service;
    return service;
}

std::atomic<DragDrop*> installed{nullptr};

}  // namespace

DragDrop& headlessDragDrop() { return headless(); }
void setHeadlessDragScript(std::vector<DragStep> steps) { headless().setScript(std::move(steps)); }
DragImage headlessLastDragImage() { return headless().lastImage(); }

DragDrop& dragDrop()
{
    DragDrop* d = installed.load(std::memory_order_acquire);
    return d ? *d : headless();
}

DragDrop* setDragDrop(DragDrop* service)
{
    DragDrop* previous = installed.exchange(service, std::memory_order_acq_rel);
    return previous ? previous : &headless();
}

}  // namespace os::msg
