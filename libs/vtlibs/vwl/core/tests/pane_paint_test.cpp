// The update pass, dirty collection and drawing: what a tick repaints must equal a full repaint.
#include <gtest/gtest.h>

#include "support/WidgetFixtures.h"
#include "vt/vwl/Bar.h"
#include "vt/vwl/Button.h"
#include "vt/vwl/Label.h"

namespace VT::VWL::Test {
namespace {

const char* const sheetText =
    "Bar { background-color: #203040 }\n"
    "Bar.inner { background-color: #405060; margin: 4 }\n"
    "Label { background-color: #a00000; foreground-color: #ffffff; background-border-color: #0000ff }\n"
    "Button { background-color: #00a000; foreground-color: #000000 }\n"
    "Button:over { background-color: #00f0f0 }\n"
    "Button:down { background-color: #f0f000 }\n";

class PanePaint : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        load(sheetText);
        bar = std::make_shared<Bar>();
        bar->setup(Direction::leftToRight, "inner");
        bar->setManualPlacement(true);
        root->addChild(bar, vt::symbol("bar"));
        bar->setPosition({10, 10});
        bar->setSize(180, 40);
        bar->setSpacing(5);
        for (int i = 0; i < 3; ++i) {
            labels.push_back(std::make_shared<Label>());
            labels.back()->setup("L" + std::to_string(i), nullptr);
            bar->addChild(labels.back(), vt::symbol("label" + std::to_string(i)));
            labels.back()->setWidth(40);
        }
        button = std::make_shared<Button>();
        button->setup("OK", nullptr);
        button->setManualPlacement(true);
        root->addChild(button, vt::symbol("ok"));
        button->setPosition({20, 60});
        button->setSize(60, 30);
        paintAll();
    }

    // The canvas after the dirty paint, pixel by pixel, against a fresh full paint of the same tree.
    void expectDirtyPaintEqualsFullPaint(const char* what)
    {
        const GP::Region region = paintDirty();
        const UIA::Picture& dirty = canvas->getBuffer();
        BackgroundDrawingCanvas full;
        full.resize(200, 100);
        pane->draw(full, GP::Region(), Pane::drawAll);
        int differences = 0;
        for (std::int32_t y = 0; y < 100; ++y) {
            for (std::int32_t x = 0; x < 200; ++x) {
                if (*dirty.pixelAt(x, y) != *full.getBuffer().pixelAt(x, y) && differences++ < 3)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " " << std::hex
                                  << *dirty.pixelAt(x, y) << " != " << *full.getBuffer().pixelAt(x, y);
            }
        }
        EXPECT_FALSE(region.isEmpty()) << what;
    }

    std::shared_ptr<Bar> bar;
    std::vector<std::shared_ptr<Label>> labels;
    std::shared_ptr<Button> button;
};

TEST_F(PanePaint, TheTreeIsDrawnFromTheStylesheet)
{
    EXPECT_EQ(pixel(2, 2), 0u) << "the root has no painter";
    EXPECT_EQ(pixel(12, 12), 0xFF405060u) << "the inner bar's margin";
    EXPECT_EQ(pixel(14, 14), 0xFF0000FFu) << "the first label's border";
    EXPECT_EQ(pixel(20, 40), 0xFFA00000u) << "inside the first label";
    EXPECT_EQ(labels[1]->getPosition().x, 45) << "40 wide plus the spacing";
    EXPECT_EQ(labels[1]->getSize().height, 32) << "the bar's breadth less its margins";
    EXPECT_EQ(pixel(22, 62), 0xFF00A000u) << "the button";
}

TEST_F(PanePaint, DirtyRegionsRepaintExactlyWhatAFullPaintWould)
{
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"hover the button",
         [&] {
             move({30, 70});
         }},
        {"press it",
         [&] {
             press({30, 70});
         }},
        {"release it",
         [&] {
             release({30, 70});
         }},
        {"pointer away",
         [&] {
             move({150, 80});
         }},
        {"hide a label in the bar", [&] { labels[1]->setVisible(false); }},
        {"show it again", [&] { labels[1]->setVisible(true); }},
        {"move the button",
         [&] {
             button->setPosition({100, 55});
         }},
        {"shrink the bar", [&] { bar->setSize(120, 30); }},
        {"new text", [&] { labels[0]->setText("changed"); }},
        {"disable the bar", [&] { bar->setEnabled(false); }},
        {"remove a label", [&] { bar->removeChild(bar->getChildren().begin() + 2); }},
    };
    for (const Step& step : steps) {
        step.change();
        expectDirtyPaintEqualsFullPaint(step.what);
    }
}

TEST_F(PanePaint, HidingOverwritesWhatWasThere)
{
    ASSERT_EQ(pixel(30, 70), 0xFF00A000u);
    button->setVisible(false);
    bar->setVisible(false);
    paintDirty();
    // Cleared to transparent black, not blended with it (which would leave the old pixels).
    EXPECT_EQ(pixel(30, 70), 0u);
    EXPECT_EQ(pixel(20, 40), 0u);
}

TEST_F(PanePaint, NothingDirtyMeansNothingToRepaint)
{
    EXPECT_TRUE(paintDirty().isEmpty());
    button->setText("OK");
    EXPECT_TRUE(paintDirty().isEmpty()) << "the same text again";
    labels[0]->setAttribute("step", "S1");
    EXPECT_FALSE(paintDirty().isEmpty());
    labels[0]->setAttribute("step", "S1");
    EXPECT_TRUE(paintDirty().isEmpty()) << "the same value again";
}

TEST_F(PanePaint, OnlyTheChangedWidgetIsRepainted)
{
    button->invalidate();
    const GP::Region region = paintDirty();
    EXPECT_EQ(region.bounds(), (GP::Rect{20, 60, 80, 90}));
    button->setPosition({30, 62});
    const GP::Region moved = paintDirty();
    EXPECT_EQ(moved.bounds(), (GP::Rect{20, 60, 90, 92})) << "the old place and the new";
}

TEST_F(PanePaint, AWidgetThatKeepsAskingForUpdatesGetsFivePassesAndItsRepaint)
{
    int passes = 0;
    root->onLayout = [&] {
        ++passes;
        root->markDirty();
    };
    root->markDirty();
    const GP::Region region = paintDirty();
    EXPECT_EQ(passes, 5);
    EXPECT_FALSE(region.isEmpty());
    EXPECT_EQ(pane->dirtyWord().load(), 0u);
    root->onLayout = nullptr;

    // A repaint asked for during the last pass is drawn now, not lost: here the passes so far asked
    // for updates only.
    int late = 0;
    root->onLayout = [&] {
        root->markDirty();
        pane->dirtyWord().fetch_and(~Pane::dirtyAreas);
        if (++late == 5)
            button->invalidate();
    };
    root->markDirty();
    pane->dirtyWord().store(Pane::dirtyUpdate);
    const GP::Region lastPass = paintDirty();
    EXPECT_EQ(late, 5);
    EXPECT_FALSE(lastPass.isEmpty());
    EXPECT_EQ(button->getDirtyBits(), 0u) << "collected";
    root->onLayout = nullptr;
}

TEST_F(PanePaint, DrawWithAnEmptyRegionRedrawsTheRoot)
{
    canvas->fill(0x12345678);
    pane->draw(*canvas, GP::Region(), Pane::drawAll);
    EXPECT_EQ(pixel(199, 99), 0u) << "cleared";
    EXPECT_EQ(pixel(12, 12), 0xFF405060u) << "and painted";
}

TEST_F(PanePaint, PaintOrderFollowsTheStylesheet)
{
    load(std::string(sheetText) + "Bar.inner { draw_foreground: true }");
    paintAll();
    EXPECT_EQ(bar->getFlags() & (Widget::flagPaintBeforeChildren | Widget::flagPaintAfterChildren),
              Widget::flagPaintAfterChildren);
    EXPECT_EQ(pixel(20, 40), 0xFF405060u) << "the bar now paints over its labels";
}

}  // namespace
}  // namespace VT::VWL::Test
