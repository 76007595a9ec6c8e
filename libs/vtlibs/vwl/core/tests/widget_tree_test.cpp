// Widget trees on a pane: showing and hiding, old areas, tick scheduling, widget events through the
// drag detector, and the drop handlers.
#include <gtest/gtest.h>

#include "support/WidgetFixtures.h"
#include "vt/uia/DragDrop.h"

namespace VT::VWL::Test {
namespace {

using WidgetTree = TreeTest;

TEST_F(WidgetTree, HidingKeepsTheDescendantsOwnWishes)
{
    auto parent = place(*root, "parent", {0, 0, 100, 100});
    auto shownChild = place(*parent, "shown", {0, 0, 10, 10});
    auto hiddenChild = place(*parent, "hidden", {0, 0, 10, 10});
    hiddenChild->setVisible(false);
    paintAll();
    EXPECT_TRUE(shownChild->isShown());
    EXPECT_FALSE(hiddenChild->isShown());
    parent->setVisible(false);
    paintAll();
    EXPECT_FALSE(shownChild->isShown());
    EXPECT_FALSE(shownChild->isEffectivelyVisible());
    EXPECT_TRUE(shownChild->isVisible());
    parent->setVisible(true);
    paintAll();
    EXPECT_TRUE(shownChild->isShown());
    EXPECT_FALSE(hiddenChild->isShown()) << "only children that wish to be visible come back";
}

TEST_F(WidgetTree, SizesStayWithinTheirBoundsAndAStyleClassStartsAtEighteen)
{
    RecordingWidget fresh("fresh", &log);
    EXPECT_EQ(fresh.getFlags(), 0x8303Du);
    EXPECT_EQ(fresh.getSize(), (Widget::Size{0, 0}));
    fresh.setStyle("any");
    EXPECT_EQ(fresh.getMinimumSize(), (Widget::Size{18, 18}));
    EXPECT_EQ(fresh.getSize(), (Widget::Size{18, 18}));

    load("Rec#styled { max-height: 100 } Rec#tiny { max-width: 10 } Rec#high { min-width: 30; min-height: 40 "
         "}");
    auto styled = place(*root, "styled", {0, 0, 50, 50});
    auto tiny = place(*root, "tiny", {0, 0, 50, 50});
    auto high = place(*root, "high", {0, 0, 50, 50});
    paintAll();
    styled->setStyle(nullptr);
    tiny->setStyle(nullptr);
    EXPECT_EQ(styled->getSize(), (Widget::Size{18, 18}));
    EXPECT_EQ(tiny->getSize(), (Widget::Size{10, 18})) << "a maximum below 18 wins";
    struct Case {
        std::int32_t width, height;
        Widget::Size styled, high;  // minimum 18 x 18 and maximum 0 x 100; minimum 30 x 40
    };
    const Case cases[] = {
        {10, 500, {18, 100}, {30, 500}},
        {0, 0, {18, 18}, {30, 40}},
        {-5, 70, {18, 70}, {30, 70}},
        {60, 30, {60, 30}, {60, 40}},
    };
    for (const Case& c : cases) {
        styled->setSize(c.width, c.height);
        high->setSize(c.width, c.height);
        EXPECT_EQ(styled->getSize(), c.styled) << c.width << " x " << c.height;
        EXPECT_EQ(high->getSize(), c.high) << c.width << " x " << c.height;
    }
}

TEST_F(WidgetTree, AddingAChildThatHasAParentMovesIt)
{
    auto first = place(*root, "first", {0, 0, 50, 50});
    auto second = place(*root, "second", {50, 0, 100, 50});
    auto c = place(*first, "c", {0, 0, 10, 10});
    auto d = place(*second, "d", {0, 0, 10, 10});
    c->scheduleTick(3);
    paintAll();
    ASSERT_EQ(pane->tickCount(c.get()), 3);
    second->addChild(c, vt::symbol("moved"));
    EXPECT_TRUE(first->getChildren().empty());
    ASSERT_EQ(second->getChildren().size(), 2u);
    EXPECT_EQ(second->getChildren().back(), c) << "the last child of its new parent";
    EXPECT_EQ(c->getParent(), second.get());
    EXPECT_EQ(c->getId(), vt::symbol("moved"));
    EXPECT_EQ(pane->tickCount(c.get()), 0) << "leaving its parent took it off the pane";
    paintAll();
    EXPECT_EQ(c->getAbsolutePosition(), (GP::Point{50, 0}));
    EXPECT_TRUE(c->isShown());
}

TEST_F(WidgetTree, MovingAChildLeavesItsOldPlaceToRepaint)
{
    auto parent = place(*root, "parent", {10, 10, 110, 90});
    auto c = place(*parent, "c", {5, 5, 25, 25});
    paintAll();
    c->setPosition({50, 40});
    EXPECT_EQ(parent->getOldAreas().bounds(), (GP::Rect{5, 5, 25, 25})) << "relative to the parent";
    const GP::Region region = paintDirty();
    EXPECT_EQ(region.rectInRegion(GP::Rect{15, 15, 35, 35}), GP::Region::inside);
    EXPECT_EQ(region.rectInRegion(GP::Rect{60, 50, 80, 70}), GP::Region::inside);
    EXPECT_EQ(c->getAbsolutePosition(), (GP::Point{60, 50}));
}

TEST_F(WidgetTree, ClippedRectanglesStayInsideTheParentsContentBox)
{
    auto parent = place(*root, "parent", {10, 10, 60, 60});
    parent->setMargins(5, 5, 5, 5);
    auto c = place(*parent, "c", {30, 30, 100, 100});
    paintAll();
    EXPECT_EQ(c->getAbsolutePosition(), (GP::Point{45, 45}));
    EXPECT_EQ(c->getClippedRect(), (GP::Rect{45, 45, 55, 55}));
    c->setPosition({60, 0});
    paintAll();
    EXPECT_TRUE(c->getClippedRect().isEmpty());
    EXPECT_EQ(pane->findWidgetAt({56, 20}).get(), parent.get())
        << "in the parent's margin, where the child is cut off";
}

TEST_F(WidgetTree, TicksWaitForAPaneCountDownOnlyWhileVisibleAndStop)
{
    auto w = std::make_shared<RecordingWidget>("w", &log);
    w->scheduleTick(5);
    EXPECT_EQ(w->getPendingTickCount(), 5);
    root->addChild(w, vt::symbol("w"));
    EXPECT_EQ(pane->tickCount(w.get()), -1) << "handed over by the next update pass";
    paintAll();
    EXPECT_EQ(pane->tickCount(w.get()), 5);
    EXPECT_EQ(w->getPendingTickCount(), 0);

    pane->tick();
    pane->tick();
    w->setVisible(false);
    paintAll();
    for (int i = 0; i < 10; ++i)
        pane->tick();
    EXPECT_EQ(pane->tickCount(w.get()), 3) << "a hidden widget keeps its count";
    w->setVisible(true);
    paintAll();
    for (int i = 0; i < 3; ++i)
        pane->tick();
    EXPECT_EQ(w->ticks, 1);
    EXPECT_EQ(pane->tickCount(w.get()), 0);
    pane->tick();
    EXPECT_EQ(pane->tickCount(w.get()), -1) << "a zeroed entry is erased by the next tick";

    // A widget that asks again from its own tick runs every time; 0 stops it.
    w->onTickDo = [&] { w->scheduleTick(1); };
    w->scheduleTick(1);
    for (int i = 0; i < 4; ++i)
        pane->tick();
    EXPECT_EQ(w->ticks, 5);
    w->scheduleTick(0);
    pane->tick();
    pane->tick();
    EXPECT_EQ(w->ticks, 5);
    EXPECT_FALSE(pane->hasPendingTicks());
}

TEST_F(WidgetTree, ATickThatRemovesAnotherTickingWidgetIsSafe)
{
    auto a = place(*root, "a", {0, 0, 10, 10});
    auto b = place(*root, "b", {0, 0, 10, 10});
    a->scheduleTick(1);
    b->scheduleTick(1);
    paintAll();
    auto remove = [&](std::shared_ptr<RecordingWidget>& victim) {
        const auto& children = root->getChildren();
        root->removeChild(std::find(children.begin(), children.end(), victim));
        victim.reset();
    };
    // Whichever runs first removes the other.
    a->onTickDo = [&] {
        if (b)
            remove(b);
    };
    b->onTickDo = [&] {
        if (a)
            remove(a);
    };
    pane->tick();
    EXPECT_EQ(log.size(), 1u);
    pane->tick();
    EXPECT_FALSE(pane->hasPendingTicks());
}

TEST_F(WidgetTree, AWidgetThatMayBeDraggedStartsADragInsteadOfClicks)
{
    auto w = place(*root, "w", {10, 10, 60, 60});
    paintAll();
    int starts = 0;
    w->setDragPermissionFunction([](std::int32_t button) { return button == UIA::MouseButton::Left; });
    w->setDragStartFunction([&](const UIA::MouseEventData&) { ++starts; });
    press({20, 20});
    UIA::MouseEventData small{21, 21, 0, 0, 0};
    pane->handleEvent(UIA::EventCode::MouseDrag, &small);
    EXPECT_EQ(starts, 0) << "within the detector's distance";
    UIA::MouseEventData far{40, 40, 0, 0, 0};
    pane->handleEvent(UIA::EventCode::MouseDrag, &far);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(pane->getCaptureWidget(), nullptr) << "the drag takes the pointer";
    EXPECT_EQ(joined(log), "") << "the press and the moves ended at the detector";
}

TEST_F(WidgetTree, DropHandlersTakeDragsOverTheWidget)
{
    auto w = place(*root, "w", {0, 0, 10, 10});
    int leaves = 0, drops = 0, ends = 0;
    DropHandler refusing;
    refusing.accept = [](UIA::DragEventData&, void*) { return false; };
    DropHandler taking;
    taking.accept = [](UIA::DragEventData& drag, void*) {
        drag.effect = 1;
        return true;
    };
    taking.drop = [&](UIA::DragEventData&) { return ++drops > 0; };
    taking.leave = [&] { ++leaves; };
    w->addDropHandler(refusing);
    EXPECT_FALSE(w->handleEvent(UIA::EventCode::DragOver, nullptr));
    UIA::DragEventData drag;
    EXPECT_FALSE(w->handleEvent(UIA::EventCode::DragOver, &drag));
    EXPECT_FALSE(w->handleEvent(UIA::EventCode::Drop, &drag)) << "no handler took the drag";
    w->addDropHandler(taking);
    EXPECT_TRUE(w->handleEvent(UIA::EventCode::DragOver, &drag));
    EXPECT_EQ(drag.effect, 1u);
    EXPECT_TRUE(w->handleEvent(UIA::EventCode::Drop, &drag));
    EXPECT_TRUE(w->handleEvent(UIA::EventCode::DragLeave, nullptr));
    EXPECT_FALSE(w->handleEvent(UIA::EventCode::DragLeave, nullptr));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(leaves, 1);
    DropHandler listener;
    listener.leave = [&] { ++ends; };
    w->addDragEndListener(listener);
    w->handleNotification(UIA::EventCode::DragLeave, nullptr);
    EXPECT_EQ(ends, 1);
}

// What a handler that accepts leaves open is filled in, so that the drag-and-drop machinery brings
// the drop back to the widget with an effect the source allows; the drop's position, which comes in
// window coordinates, reaches the handler relative to the widget.
TEST_F(WidgetTree, AnAcceptedDragComesBackToTheWidgetWithItsPayload)
{
    auto w = place(*root, "w", {30, 20, 50, 40});
    paintAll();
    struct Payload : UIA::DragPayload {
        std::string what = "row 3";
    } payload;
    payload.typeId = 77;
    UIA::DragDataHolder holder(nullptr);
    setDragPayloadReader([&](UIA::DragDataHolder* drag) {
        return drag == &holder ? std::pair<std::int32_t, void*>{77, &payload}
                               : std::pair<std::int32_t, void*>{};
    });
    std::string accepted, dropped;
    UIA::EventTarget elsewhere;
    DropHandler typed;
    typed.dataType = 77;
    typed.accept = [&](UIA::DragEventData& drag, void* data) {
        accepted = static_cast<Payload*>(static_cast<UIA::DragPayload*>(data))->what;
        if (drag.modifiers == 1)
            drag.effect = 4;
        if (drag.modifiers == 2)
            drag.acceptingTarget = &elsewhere;
        return true;
    };
    typed.drop = [&](UIA::DragEventData& drag) {
        dropped = std::to_string(drag.x) + "," + std::to_string(drag.y);
        return true;
    };
    w->addTypedDropHandler(typed);

    struct Case {
        std::uint32_t allowed;
        std::int32_t handlerMode;  // 1: sets effect 4, 2: names another target
        std::uint32_t effect;
        bool namesWidget;
    };
    const Case cases[] = {{1 | 2, 0, 1, true}, {2 | 4, 0, 2, true}, {4, 0, 4, true},
                          {0, 0, 1, true},     {1, 1, 4, true},     {2, 2, 2, false}};
    for (const Case& c : cases) {
        UIA::DragEventData over;
        over.data = &holder;
        over.allowedEffects = c.allowed;
        over.modifiers = c.handlerMode;
        accepted.clear();
        EXPECT_TRUE(w->handleEvent(UIA::EventCode::DragOver, &over)) << c.allowed;
        EXPECT_EQ(accepted, "row 3");
        EXPECT_EQ(over.effect, c.effect) << c.allowed << " " << c.handlerMode;
        EXPECT_EQ(over.acceptingTarget, c.namesWidget ? static_cast<UIA::EventTarget*>(w.get()) : &elsewhere);
    }
    UIA::DragEventData drop;
    drop.data = &holder;
    drop.x = 35;
    drop.y = 27;
    EXPECT_TRUE(w->sendEvent(UIA::EventCode::Drop, &drop));
    EXPECT_EQ(dropped, "5,7");
    EXPECT_EQ(drop.x, 35) << "the record is the machinery's again";
    EXPECT_EQ(drop.y, 27);

    // The framework's reader is back: without an internal drag there is no payload, and only the
    // handlers without a type are asked.
    setDragPayloadReader(nullptr);
    DropHandler any;
    any.accept = [](UIA::DragEventData&, void* data) { return data == nullptr; };
    w->addDropHandler(any);
    accepted.clear();
    UIA::DragEventData plain;
    plain.data = &holder;
    EXPECT_TRUE(w->handleEvent(UIA::EventCode::DragOver, &plain));
    EXPECT_EQ(accepted, "");
    EXPECT_EQ(w->getCurrentDropHandler()->dataType, 0);
}

TEST_F(WidgetTree, SharedPointersOnlyForOwnedWidgets)
{
    RecordingWidget loose("loose", &log);
    EXPECT_THROW(loose.self(), std::bad_weak_ptr);
    auto owned = place(*root, "owned", {0, 0, 1, 1});
    EXPECT_EQ(owned->self().get(), owned.get());
}

TEST_F(WidgetTree, OverlaysAreSignalledAndDroppedWithTheRoot)
{
    auto o = place(*root, "o", {0, 0, 50, 50});
    std::vector<bool> signals;
    pane->overlaySignal().connect([&](bool on) { signals.push_back(on); });
    pane->pushOverlay(o);
    pane->pushOverlay(o);
    paintAll();
    EXPECT_EQ(pane->findWidgetAt({5, 5}).get(), o.get());
    pane->setRootWidget(nullptr, vt::symbol());
    EXPECT_TRUE(pane->getOverlays().empty());
    EXPECT_EQ(signals, (std::vector<bool>{true, false}));
    EXPECT_EQ(o->getParent(), nullptr);
}

}  // namespace
}  // namespace VT::VWL::Test
