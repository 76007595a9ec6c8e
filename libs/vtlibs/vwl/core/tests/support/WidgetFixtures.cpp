#include "support/WidgetFixtures.h"

#include "vt/vwl/Init.h"

namespace VT::VWL::Test {

void RecordingWidget::handleWidgetEvent(std::int32_t id, void* data)
{
    if (id != WidgetEvent::RawMotion && data)
        lastEvent = *static_cast<UIA::MouseEventData*>(data);
    m_log->push_back(m_name + ":" + std::to_string(id));
}

void RecordingWidget::handleWheel(UIA::WheelEventData& wheel)
{
    if (!takesWheel) {
        Widget::handleWheel(wheel);
        return;
    }
    lastWheel = wheel;
    m_log->push_back(m_name + ":wheel");
}

void RecordingWidget::onTick()
{
    ++ticks;
    m_log->push_back(m_name + ":tick");
    if (onTickDo)
        onTickDo();
}

void RecordingWidget::layout()
{
    ++layouts;
    if (onLayout)
        onLayout();
}

void TreeTest::SetUp()
{
    LibraryTest::SetUp();
    sheet = std::make_unique<StyleSheet>(getManagerContainer());
    pane = std::make_unique<Pane>();
    pane->setStyleSheet(sheet.get());
    canvas = std::make_unique<BackgroundDrawingCanvas>();
    root = std::make_shared<RecordingWidget>("root", &log);
    pane->setSize(200, 100);
    canvas->resize(200, 100);
    pane->setRootWidget(root, vt::symbol("root"));
}

void TreeTest::TearDown()
{
    root.reset();
    pane.reset();
    canvas.reset();
    sheet.reset();
    LibraryTest::TearDown();
}

void TreeTest::load(const std::string& text)
{
    ErrorLog errors;
    ASSERT_TRUE(sheet->loadString(text));
    ASSERT_EQ(errors.joined(), "");
    root->setStyle(nullptr);
    root->setSize(200, 100);
}

std::shared_ptr<RecordingWidget> TreeTest::place(Widget& parent, const std::string& name, GP::Rect rect)
{
    auto w = std::make_shared<RecordingWidget>(name, &log);
    w->setManualPlacement(true);
    parent.addChild(w, vt::symbol(name));
    w->setPosition({rect.left, rect.top});
    w->setSize(rect.width(), rect.height());
    return w;
}

GP::Region TreeTest::paintDirty()
{
    GP::Region region;
    pane->paint(region);
    if (!region.isEmpty())
        pane->draw(*canvas, region, Pane::drawAll);
    return region;
}

void TreeTest::paintAll()
{
    GP::Region region;
    pane->paint(region);
    pane->draw(*canvas, GP::Region(), Pane::drawAll);
}

void TreeTest::press(GP::Point p, std::int32_t button, std::int32_t action)
{
    UIA::MouseEventData e{p.x, p.y, 0, button, action};
    pane->handleEvent(UIA::EventCode::MouseButton, &e);
}

void TreeTest::release(GP::Point p, std::int32_t button)
{
    UIA::MouseEventData e{p.x, p.y, 0, button, UIA::MouseAction::Release};
    pane->handleEvent(UIA::EventCode::MouseButton, &e);
}

void TreeTest::move(GP::Point p)
{
    UIA::MouseEventData e{p.x, p.y, 0, 0, 0};
    pane->handleEvent(UIA::EventCode::MouseMove, &e);
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& s : items)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace VT::VWL::Test
