// The pane's pointer and key routing: hit testing, clicks, capture, hover, the wheel and focus.
#include <gtest/gtest.h>

#include "support/WidgetFixtures.h"

namespace VT::VWL::Test {
namespace {

class PaneInput : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        a = place(*root, "a", {10, 10, 60, 40});
        b = place(*root, "b", {100, 10, 150, 40});
        paintAll();
        log.clear();
    }
    std::shared_ptr<RecordingWidget> a, b;
};

TEST_F(PaneInput, PressAndReleaseGiveClicksOnlyOverTheWidgetThatTookThePress)
{
    press({20, 20});
    release({25, 22});
    EXPECT_EQ(joined(log), "a:100002 a:100008 a:100014");
    EXPECT_EQ(a->lastEvent.x, 15) << "relative to the widget";
    EXPECT_EQ(a->lastEvent.y, 12);
    EXPECT_EQ(pane->getCaptureWidget(), nullptr);

    log.clear();
    press({20, 20});
    EXPECT_EQ(pane->getCaptureWidget(), a.get());
    release({120, 20});
    EXPECT_EQ(joined(log), "a:100002 a:100008")
        << "released over b: the release goes to the capture, no click";
    EXPECT_EQ(a->lastEvent.x, 110);
}

TEST_F(PaneInput, DoubleClickSendsItsEventAfterThePressAndSuppressesTheClick)
{
    press({20, 20});
    release({20, 20});
    press({20, 20}, 1, UIA::MouseAction::DoubleClick);
    release({20, 20});
    EXPECT_EQ(joined(log), "a:100002 a:100008 a:100014 a:100002 a:100020 a:100008");
}

TEST_F(PaneInput, ASecondButtonGoesToTheCaptureAndEveryHeldButtonIsReleased)
{
    press({20, 20});
    press({120, 20}, UIA::MouseButton::Right);
    release({20, 20}, UIA::MouseButton::Right);
    EXPECT_EQ(joined(log), "a:100002 a:100003 a:100008 a:100014 a:100009 a:100015");
    EXPECT_EQ(pane->getCaptureWidget(), nullptr);
}

TEST_F(PaneInput, MovingBetweenWidgetsLeavesEntersAndMoves)
{
    move({20, 20});
    move({21, 20});
    move({120, 20});
    move({5, 5});
    EXPECT_EQ(joined(log), "a:1004 a:1002 a:1002 a:1005 b:1004 b:1002 b:1005 root:1004 root:1002");
    EXPECT_EQ(pane->getHoverWidget(), root.get());
    UIA::MouseEventData leave{0, 0, 0, 0, 0};
    pane->handleEvent(UIA::EventCode::MouseLeave, &leave);
    EXPECT_EQ(pane->getHoverWidget(), nullptr);
    EXPECT_EQ(log.back(), "root:1005");
}

TEST_F(PaneInput, DisabledOrHiddenWidgetsAreNeverHit)
{
    auto behind = place(*root, "behind", {10, 10, 60, 40});
    auto front = place(*root, "front", {10, 10, 60, 40});
    auto inner = place(*front, "inner", {0, 0, 20, 20});
    paintAll();
    EXPECT_EQ(pane->findWidgetAt({15, 15}).get(), inner.get());
    front->setEnabled(false);
    paintAll();
    EXPECT_EQ(pane->findWidgetAt({15, 15}).get(), behind.get())
        << "the disabled widget and its child are skipped";
    press({15, 15});
    release({15, 15});
    EXPECT_EQ(joined(log), "behind:100002 behind:100008 behind:100014");
    inner->setEnabled(false);
    EXPECT_TRUE(inner->getFlags() & Widget::flagEnabled)
        << "already disabled through its parent: nothing changes";
    front->setEnabled(true);
    behind->setVisible(false);
    paintAll();
    EXPECT_EQ(pane->findWidgetAt({15, 15}).get(), inner.get()) << "enabled again with its parent";
    EXPECT_EQ(pane->findWidgetAt({45, 35}).get(), front.get());
    a->setEnabled(false);
    front->setVisible(false);
    paintAll();
    log.clear();
    press({15, 15});
    EXPECT_EQ(joined(log), "root:100002") << "past the disabled widget to its parent";
    release({15, 15});
    root->setEnabled(false);
    paintAll();
    log.clear();
    press({15, 15});
    EXPECT_EQ(joined(log), "") << "nothing enabled under the point";
    EXPECT_EQ(pane->getCaptureWidget(), nullptr);
}

TEST_F(PaneInput, HigherZIndexIsHitFirst)
{
    load("*#low { z-index: 2 } *#high { z-index: 1 }");
    auto low = place(*root, "low", {0, 50, 50, 90});
    auto high = place(*root, "high", {0, 50, 50, 90});
    paintAll();
    EXPECT_EQ(pane->findWidgetAt({10, 60}).get(), low.get()) << "the later child, but z-index 2 beats 1";
}

TEST_F(PaneInput, WheelNotchesClimbToTheFirstTakerAndWaitWhileAButtonIsHeld)
{
    auto inner = place(*a, "inner", {0, 0, 20, 20});
    paintAll();
    root->takesWheel = true;
    UIA::WheelEventData wheel{15, 15, 0, 120, 1};
    pane->handleEvent(UIA::EventCode::MouseWheel, &wheel);
    EXPECT_EQ(joined(log), "root:wheel");
    EXPECT_EQ(root->lastWheel.delta, -1);
    EXPECT_EQ(root->lastWheel.x, 5) << "relative to the widget that was hit";
    log.clear();
    press({15, 15});
    pane->handleEvent(UIA::EventCode::MouseWheel, &wheel);
    EXPECT_EQ(joined(log), "inner:100002");
}

TEST_F(PaneInput, AClaimingHitHookTurnsThePointIntoALeave)
{
    class Claimer : public RecordingWidget {
    public:
        using RecordingWidget::RecordingWidget;
        bool hitTestPointer(bool inside, std::int32_t, std::int32_t) override { return inside; }
    };
    auto c = std::make_shared<Claimer>("c", &log);
    c->setManualPlacement(true);
    root->addChild(c, vt::symbol("c"));
    c->setPosition({0, 50});
    c->setSize(50, 40);
    paintAll();
    move({20, 20});
    log.clear();
    move({10, 60});
    press({10, 60});
    EXPECT_EQ(joined(log), "a:1005") << "a claimed point is a leave: no enter, no press";
    EXPECT_EQ(pane->getHoverWidget(), nullptr);
}

TEST_F(PaneInput, KeysFollowTheInputWidgetThenTheFocusChain)
{
    class KeyWidget : public RecordingWidget {
    public:
        using RecordingWidget::RecordingWidget;
        bool handleKey(std::int32_t code, void*) override
        {
            keys.push_back(code);
            return takes;
        }
        std::vector<std::int32_t> keys;
        bool takes = false;
    };
    auto outer = std::make_shared<KeyWidget>("outer", &log);
    auto field = std::make_shared<KeyWidget>("field", &log);
    outer->setManualPlacement(true);
    field->setManualPlacement(true);
    root->addChild(outer, vt::symbol("outer"));
    outer->addChild(field, vt::symbol("field"));
    outer->setSize(50, 50);
    outer->setPosition({0, 50});
    field->setSize(20, 20);
    outer->setFocusable(true);
    field->setTakesInput(true);
    paintAll();

    UIA::KeyEventData key{UIA::KeyCode::Enter, -1, 1};
    EXPECT_FALSE(pane->handleEvent(UIA::EventCode::KeyDown, &key)) << "no input or focus widget yet";
    press({5, 55});
    release({5, 55});
    EXPECT_EQ(pane->getInputWidget(), field.get());
    EXPECT_EQ(pane->getFocusWidget(), outer.get()) << "the nearest focusable widget upwards";
    EXPECT_FALSE(pane->handleEvent(UIA::EventCode::KeyDown, &key));
    EXPECT_EQ(field->keys.size(), 1u);
    EXPECT_EQ(outer->keys.size(), 1u) << "offered along the focus chain after the input chain";
    outer->takes = true;
    EXPECT_TRUE(pane->handleEvent(UIA::EventCode::KeyDown, &key));
    pane->setFocusChainEnabled(false);
    field->takes = false;
    EXPECT_FALSE(pane->handleEvent(UIA::EventCode::KeyDown, &key));

    // Hiding the input widget's ancestor takes the input away.
    outer->setVisible(false);
    paintAll();
    EXPECT_EQ(pane->getInputWidget(), nullptr);
}

TEST_F(PaneInput, ALeavingWidgetIsForgottenEverywhere)
{
    move({20, 20});
    press({20, 20});
    a->scheduleTick(3);
    ASSERT_EQ(pane->getCaptureWidget(), a.get());
    const auto& children = root->getChildren();
    root->removeChild(std::find(children.begin(), children.end(), a));
    EXPECT_EQ(pane->getHoverWidget(), nullptr);
    EXPECT_EQ(pane->getCaptureWidget(), nullptr);
    EXPECT_EQ(pane->getEnteredWidget(), nullptr);
    EXPECT_EQ(pane->tickCount(a.get()), 0);
    a.reset();
    release({20, 20});
    pane->tick();
    EXPECT_EQ(pane->tickCount(nullptr), -1);
}

TEST_F(PaneInput, NoRootConsumesNothing)
{
    Pane empty;
    UIA::MouseEventData e{1, 1, 0, 1, 1};
    EXPECT_FALSE(empty.handleEvent(UIA::EventCode::MouseButton, &e));
    EXPECT_TRUE(pane->handleEvent(UIA::EventCode::MouseButton, &e));
    EXPECT_FALSE(pane->handleEvent(UIA::EventCode::Command, nullptr));
}

}  // namespace
}  // namespace VT::VWL::Test
