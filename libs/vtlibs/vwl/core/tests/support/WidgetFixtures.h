#pragma once
// Helpers of the widget tests: a widget that records what reaches it, and a tree on a pane with its
// own stylesheet and a canvas, painted the way the window paints it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/StyleFixtures.h"
#include "vt/vwl/BackgroundDrawingCanvas.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL::Test {

// A widget that writes every widget-level event it gets into a shared log, as "<name>:<id>", and
// counts its ticks and layouts.
class RecordingWidget : public TestWidget {
public:
    RecordingWidget(std::string name, std::vector<std::string>* log)
        : TestWidget("Rec"),
          m_name(std::move(name)),
          m_log(log)
    {
    }

    void handleWidgetEvent(std::int32_t id, void* data) override;
    void handleWheel(UIA::WheelEventData& wheel) override;
    void onTick() override;
    void layout() override;

    // Whether it handles the wheel itself (else it goes to the parent).
    bool takesWheel = false;
    std::function<void()> onLayout;
    std::function<void()> onTickDo;
    int ticks = 0;
    int layouts = 0;
    UIA::MouseEventData lastEvent;
    UIA::WheelEventData lastWheel;

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class TreeTest : public LibraryTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void load(const std::string& text);
    // A recording child of `parent` at a position and size, placed explicitly.
    std::shared_ptr<RecordingWidget> place(Widget& parent, const std::string& name, GP::Rect rect);
    // What the window does on a tick: the dirty region collected, then drawn; answers the region.
    GP::Region paintDirty();
    // Everything drawn again into the canvas.
    void paintAll();
    std::uint32_t pixel(std::int32_t x, std::int32_t y) { return *canvas->getBuffer().pixelAt(x, y); }

    // Pointer events as the window sends them.
    void press(GP::Point p, std::int32_t button = 1, std::int32_t action = 1);
    void release(GP::Point p, std::int32_t button = 1);
    void move(GP::Point p);

    std::unique_ptr<StyleSheet> sheet;
    std::unique_ptr<Pane> pane;
    std::unique_ptr<BackgroundDrawingCanvas> canvas;
    std::shared_ptr<RecordingWidget> root;
    std::vector<std::string> log;
};

std::string joined(const std::vector<std::string>& items);

}  // namespace VT::VWL::Test
