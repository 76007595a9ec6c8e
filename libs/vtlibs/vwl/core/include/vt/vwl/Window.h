#pragma once
// A framework window that is also the pane of a widget tree: it paints the tree's dirty part into a
// software canvas on every tick of its timer, and right after input that changed it, hands the
// canvas to the window's paint, and keeps the canvas at the window's size and scale. The timer runs
// only while the tree has work (dirty state or ticks): an idle window wakes for nothing.
#include <cstdint>
#include <memory>

#include "vt/gp/Region.h"
#include "vt/uia/Window.h"
#include "vt/vwl/BackgroundDrawingCanvas.h"
#include "vt/vwl/WindowingPane.h"

namespace VT::UIA {
class EventTimer;
}

namespace VT::VWL {

template <class Base> class Window : public Base, public WindowingPane {
public:
    Window();
    ~Window() override;

    // The window's events and the pane's: both entries behave the same.
    bool handleEvent(std::int32_t code, void* data) override;
    UIA::WindowBase* getWindow() override { return this; }
    void workArrived() override;

    BackgroundDrawingCanvas& getCanvas() { return *m_canvas; }
    bool isTicking() const { return m_timer != nullptr; }

private:
    void present(bool force);
    void repaintNow();
    void startTicking();
    void stopTicking();

    UIA::EventTimer* m_timer = nullptr;
    // From the system window's destruction until it is created again: work that arrives then must not
    // start a timer that nothing would stop.
    bool m_windowGone = false;
    std::unique_ptr<BackgroundDrawingCanvas> m_canvas;
    GP::Region m_dirtyRegion;
};

extern template class Window<UIA::StandaloneWindow>;

}  // namespace VT::VWL
