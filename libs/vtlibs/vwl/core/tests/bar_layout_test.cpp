// Bars lining their children up: each direction with margins, outer margins, spacing and a flexible
// child, fitting the breadth, and the warning when the stylesheet also gives that breadth.
#include <gtest/gtest.h>

#include "support/WidgetFixtures.h"
#include "vt/vwl/Bar.h"

namespace VT::VWL::Test {
namespace {

class BarLayout : public TreeTest {
protected:
    std::shared_ptr<Bar> makeBar(std::int32_t direction, GP::Rect rect, std::int32_t spacing = 0)
    {
        auto bar = std::make_shared<Bar>();
        bar->setup(direction, nullptr);
        bar->setManualPlacement(true);
        root->addChild(bar, vt::symbol("bar"));
        bar->setPosition({rect.left, rect.top});
        bar->setSize(rect.width(), rect.height());
        bar->setSpacing(spacing);
        return bar;
    }
    std::shared_ptr<RecordingWidget> child(Bar& bar, const std::string& name, std::int32_t w, std::int32_t h)
    {
        auto c = std::make_shared<RecordingWidget>(name, &log);
        bar.addChild(c, vt::symbol(name));
        c->setSize(w, h);
        return c;
    }
};

struct Case {
    const char* name;
    std::int32_t direction;
    std::int32_t width, height, spacing;
    const char* style;  // margins of the bar and outer margins of the children
    int flexible;
    // Expected (x, y, w, h) of two children.
    GP::Rect first, second;
};

TEST_F(BarLayout, ChildrenAreLinedUpInEachDirection)
{
    const Case cases[] = {
        {"vertical, margins and outer margins",
         Direction::topToBottom,
         300,
         200,
         3,
         "Bar { margin: 10 } Rec { outer-margin: 5 }",
         -1,
         {5, 5, 270, 20},
         {5, 38, 270, 30}},
        {"horizontal with a flexible second child",
         Direction::leftToRight,
         400,
         50,
         10,
         "",
         1,
         {0, 0, 100, 50},
         {110, 0, 290, 50}},
        {"right to left", Direction::rightToLeft, 200, 50, 0, "", -1, {140, 0, 60, 50}, {100, 0, 40, 50}},
        {"bottom to top with spacing",
         Direction::bottomToTop,
         100,
         200,
         4,
         "Rec { outer-margin-bottom: 2 }",
         -1,
         {0, 178, 100, 20},
         {0, 142, 100, 30}},
        {"right to left starts at the width less the right margin",
         Direction::rightToLeft,
         200,
         50,
         0,
         "Bar { margin-left: 7; margin-right: 3 }",
         -1,
         {137, 0, 60, 50},
         {97, 0, 40, 50}},
        {"horizontal: the breadth less both margins and both outer margins",
         Direction::leftToRight,
         200,
         50,
         2,
         "Bar { margin-left: 3; margin-top: 4; margin-right: 5; margin-bottom: 6 }"
         " Rec { outer-margin-left: 1; outer-margin-top: 2; outer-margin-right: 3; outer-margin-bottom: 4 }",
         -1,
         {1, 2, 100, 34},
         {107, 2, 40, 34}},
        {"bottom to top starts at the height less the bottom margin",
         Direction::bottomToTop,
         100,
         200,
         0,
         "Bar { margin-top: 7; margin-bottom: 3 } Rec { outer-margin-top: 1 }",
         -1,
         {0, 177, 100, 20},
         {0, 146, 100, 30}},
        {"a flexible index past the children is none",
         Direction::leftToRight,
         400,
         50,
         10,
         "",
         5,
         {0, 0, 100, 50},
         {110, 0, 40, 50}},
        {"vertical flexible first child",
         Direction::topToBottom,
         100,
         200,
         0,
         "Rec { outer-margin: 1 }",
         0,
         {1, 1, 98, 166},
         {1, 169, 98, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.style);
        auto bar = makeBar(c.direction, {0, 0, c.width, c.height}, c.spacing);
        const bool horizontal =
            c.direction == Direction::leftToRight || c.direction == Direction::rightToLeft;
        auto one = child(*bar, "one", horizontal ? 60 : 10, 20);
        auto two = child(*bar, "two", horizontal ? 40 : 10, 30);
        if (c.direction == Direction::leftToRight)
            one->setSize(100, 20);
        bar->setFlexibleChild(c.flexible);
        paintAll();
        auto rect = [](const Widget& w) {
            // Position and size, in the table's form.
            return GP::Rect{w.getPosition().x, w.getPosition().y, w.getSize().width, w.getSize().height};
        };
        EXPECT_EQ(rect(*one), c.first);
        EXPECT_EQ(rect(*two), c.second);
        root->removeChild(root->getChildren().begin());
    }
}

TEST_F(BarLayout, HiddenAndExplicitlyPlacedChildrenKeepTheirPlaceAndTakeNoSpace)
{
    auto bar = makeBar(Direction::leftToRight, {0, 0, 200, 40});
    auto one = child(*bar, "one", 30, 10);
    auto hidden = child(*bar, "hidden", 30, 10);
    auto placed = child(*bar, "placed", 30, 10);
    auto last = child(*bar, "last", 30, 10);
    hidden->setVisible(false);
    placed->setManualPlacement(true);
    placed->setPosition({150, 5});
    paintAll();
    EXPECT_EQ(last->getPosition().x, 30);
    EXPECT_EQ(placed->getPosition(), (GP::Point{150, 5}));
    EXPECT_EQ(placed->getSize().height, 10) << "not given the breadth";
    EXPECT_EQ(hidden->getPosition(), (GP::Point{0, 0}));
    EXPECT_EQ(one->getSize().height, 40);

    // Nor do they count against a flexible child; a hidden one still gets what is left.
    bar->setFlexibleChild(3);
    paintAll();
    EXPECT_EQ(last->getSize().width, 200 - 30);
    last->setSize(50, 10);
    bar->setFlexibleChild(1);
    paintAll();
    EXPECT_EQ(hidden->getSize().width, 200 - 30 - 50);
}

TEST_F(BarLayout, AutomaticBreadthFitsTheTallestVisibleChild)
{
    load("Bar { margin-top: 4; margin-bottom: 6 } Rec#tall { outer-margin: 2 }");
    auto bar = makeBar(Direction::leftToRight, {0, 0, 200, 10});
    bar->setAutoBreadth();
    auto tall = child(*bar, "tall", 20, 30);
    auto hidden = child(*bar, "hidden", 20, 90);
    hidden->setVisible(false);
    paintAll();
    EXPECT_EQ(bar->getSize().height, 4 + 6 + 30 + 2 + 2);
    EXPECT_EQ(tall->getSize().height, 30) << "the children keep their own height when it is what fits";

    auto vertical = makeBar(Direction::topToBottom, {0, 0, 10, 100});
    child(*vertical, "wide", 70, 10)->setManualPlacement(true);
    vertical->fitToChildren();
    EXPECT_EQ(vertical->getSize().width, 70) << "explicitly placed children count for the fit";
}

TEST_F(BarLayout, AnAutomaticBreadthAlsoGivenByTheStylesheetIsReported)
{
    ErrorLog errors;
    ASSERT_TRUE(sheet->loadString("Rec { width: 5 }\nBar { height: 12 }"));
    auto bar = makeBar(Direction::leftToRight, {0, 0, 100, 10});
    bar->setAutoBreadth();
    child(*bar, "c", 10, 25);
    paintAll();
    EXPECT_EQ(errors.joined(), "Layout contradiction - height of Bar bar is given at line "
                               "(StyleParser2::processString):2 of the stylesheet but also "
                               "computed automatically by styleBreadthXXX!!!\n");
    EXPECT_EQ(bar->getSize().height, 12) << "the stylesheet's height binds the minimum and maximum";
}

TEST_F(BarLayout, TheDirectionAnswersTheIsHorizontalSelector)
{
    load("Bar[isHorizontal=true] { spacing: 7 } Bar[isHorizontal=false] { spacing: 2 }");
    auto bar = makeBar(Direction::leftToRight, {0, 0, 100, 10});
    paintAll();
    EXPECT_EQ(bar->getSpacing(), 7);
    bar->setDirection(Direction::bottomToTop);
    paintAll();
    EXPECT_EQ(bar->getSpacing(), 2);
}

}  // namespace
}  // namespace VT::VWL::Test
