// Labels, buttons and multi-line labels: what the panel drawer paints, the button's signals and the
// wrapping of multi-line text.
#include <type_traits>

#include <gtest/gtest.h>

#include "support/WidgetFixtures.h"
#include "vt/uia/Font.h"
#include "vt/vwl/Button.h"
#include "vt/vwl/Label.h"
#include "vt/vwl/MultilineLabel.h"

namespace VT::VWL::Test {
namespace {

class TextWidgets : public TreeTest {
protected:
    // Set up with a text (the style class resizes a widget to its minimum), then placed.
    template <class T> std::shared_ptr<T> add(const char* id, GP::Rect rect, const char* text = nullptr)
    {
        auto w = std::make_shared<T>();
        if constexpr (!std::is_base_of_v<DETAIL::MultilineText, T>)
            w->setup(text ? text : "", nullptr);
        w->setManualPlacement(true);
        root->addChild(w, vt::symbol(id));
        w->setPosition({rect.left, rect.top});
        w->setSize(rect.width(), rect.height());
        return w;
    }
    // Pixels of an area that are not transparent.
    int inked(GP::Rect r)
    {
        int n = 0;
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            for (std::int32_t x = r.left; x < r.right; ++x)
                n += pixel(x, y) != 0;
        }
        return n;
    }
    // The leftmost column with ink in an area, or -1.
    std::int32_t firstInkColumn(GP::Rect r)
    {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            for (std::int32_t y = r.top; y < r.bottom; ++y) {
                if (pixel(x, y) != 0)
                    return x;
            }
        }
        return -1;
    }
};

TEST_F(TextWidgets, ALabelDrawsOnlyWhatItsStyleGives)
{
    load("Label#plain { background-color: rgba(255, 0, 0, 0) } Label#text { foreground-color: #ffffff }");
    add<Label>("plain", {0, 0, 100, 20}, "Hidden text");
    add<Label>("text", {0, 30, 100, 50}, "Shown");
    paintAll();
    EXPECT_EQ(inked({0, 0, 100, 20}), 0) << "no foreground colour, a transparent background";
    EXPECT_GT(inked({0, 30, 100, 50}), 10);
}

TEST_F(TextWidgets, TheBorderFramesTheWholeWidgetAlsoWhenPartlyRepainted)
{
    load("Label { background-border-color: #00ff00 }");
    add<Label>("l", {10, 10, 60, 40});
    paintAll();
    EXPECT_EQ(pixel(10, 10), 0xFF00FF00u);
    EXPECT_EQ(pixel(59, 39), 0xFF00FF00u);
    EXPECT_EQ(pixel(30, 20), 0u);
    // A repaint of a strip across the middle redraws only the frame's pieces inside it.
    canvas->fill(0);
    GP::Region strip(GP::Rect{0, 20, 200, 30});
    pane->draw(*canvas, strip, Pane::drawAll);
    EXPECT_EQ(pixel(10, 25), 0xFF00FF00u);
    EXPECT_EQ(pixel(10, 10), 0u) << "outside the repainted strip";
    EXPECT_EQ(pixel(30, 29), 0u) << "no bottom edge drawn at the strip's edge";
}

TEST_F(TextWidgets, WideTextStartsAtTheLeftEdgeAndTheDisplacementMovesIt)
{
    load("Label { foreground-color: #ffffff; horizontal-alignment: right } Label#moved { "
         "foreground-relative-left: 5 }");
    add<Label>("wide", {20, 0, 60, 20}, "A text much wider than its label");
    add<Label>("moved", {20, 40, 60, 60}, "A text much wider than its label");
    paintAll();
    const std::int32_t first = firstInkColumn({0, 0, 200, 20});
    EXPECT_GE(first, 20);
    EXPECT_LE(first, 22) << "a text wider than the box starts at its left edge even when right-aligned";
    EXPECT_EQ(inked({60, 0, 200, 20}), 0) << "cut off at the right edge";
    EXPECT_EQ(firstInkColumn({0, 40, 200, 60}), first + 5);
}

TEST_F(TextWidgets, APictureWithoutBordersIsDrawnAtTheContentBox)
{
    load("Label { margin: 3; image: url('button.png') } Label#whole { picture-includes-margin: true }");
    auto inner = add<Label>("inner", {0, 0, 50, 50});
    auto whole = add<Label>("whole", {100, 0, 150, 50});
    paintAll();
    EXPECT_EQ(whole->getSize().width + 6, inner->getSize().width) << "sized by the picture and the margins";
    EXPECT_EQ(inked({0, 0, 50, 3}), 0) << "the top margin stays empty";
    EXPECT_EQ(pixel(3, 3), 0xFFFF0000u) << "the picture's first row at the content box";
    EXPECT_EQ(pixel(100, 0), 0xFFFF0000u) << "covering the margins";
    EXPECT_EQ(pixel(110, 0), 0u) << "not stretched";
}

// panel.png is 12 x 12: a transparent border of 2 around grey (0x090909); with "fixed: 2" it is a
// nine-slice whose grey centre stretches. A dye colours what lies below its mask and keeps its alpha.
TEST_F(TextWidgets, ANineSlicePictureStretchesOverItsTargetAndADyeMaskPaintsThroughIt)
{
    load("Label { image: url('panel.png'); fixed: 2; margin: 3 }\n"
         "Label#whole { picture-includes-margin: true }\n"
         "Label#moved { relative-left: 4; relative-top: 1 }\n"
         "Label#dyed { image: no; background-color: #000080; dye-mask: url('panel.png'); fixed: 2;"
         " dye-color: #00ff00 }\n");
    add<Label>("inner", {0, 0, 50, 40});
    add<Label>("whole", {60, 0, 110, 40});
    add<Label>("moved", {120, 0, 170, 40});
    add<Label>("dyed", {0, 50, 50, 90});
    paintAll();
    const std::uint32_t grey = 0xFF090909u;
    struct Probe {
        std::int32_t x, y;
        std::uint32_t colour;
        const char* what;
    };
    const Probe probes[] = {
        {5, 5, grey, "the content box less the picture's border"},
        {44, 34, grey, "stretched to the content box's far corner"},
        {4, 20, 0, "the picture's left border"},
        {45, 20, 0, "its right border"},
        {20, 35, 0, "its bottom border"},
        {62, 2, grey, "including the margins: from the widget's corner"},
        {107, 37, grey, "to its far corner"},
        {61, 20, 0, "the border of the whole widget"},
        {129, 6, grey, "moved by the picture displacement"},
        {128, 20, 0, "the moved left border"},
        {168, 35, grey, "and its far corner with it"},
        {5, 55, 0xFF00FF00u, "the dye colour over the background, through the mask"},
        {44, 84, 0xFF00FF00u, "the mask stretched as a nine-slice"},
        {4, 70, 0xFF000080u, "the background where the mask is transparent"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.what << " at " << p.x << "," << p.y;
}

TEST_F(TextWidgets, ButtonSignalsFollowThePointer)
{
    auto button = add<Button>("b", {10, 10, 60, 40}, "OK");
    std::vector<std::string> signals;
    button->press.connect([&](const ButtonImpl::tSignalData* d, const GP::Point& p) {
        signals.push_back("press" + std::string(d->doubleClick ? "2" : "") + "@" + std::to_string(p.x));
    });
    button->click.connect(
        [&](const ButtonImpl::tSignalData* d) { signals.push_back(d->doubleClick ? "click2" : "click"); });
    button->release.connect([&] { signals.push_back("release"); });
    button->enter.connect([&] { signals.push_back("enter"); });
    button->leave.connect([&] { signals.push_back("leave"); });
    button->rightClick.connect([&](const UIA::MouseEventData*) { signals.push_back("right"); });
    button->held.connect([&] { signals.push_back("held"); });
    paintAll();

    move({20, 20});
    press({20, 20});
    release({20, 20});
    EXPECT_EQ(joined(signals), "enter press@10 release click");

    signals.clear();
    press({20, 20});
    release({20, 20});
    press({20, 20}, 1, UIA::MouseAction::DoubleClick);
    release({20, 20});
    // The double click also emits click: the updater's wizard guards its own action against a second start.
    EXPECT_EQ(joined(signals), "press@10 release click press@10 press2@10 click2 release");

    signals.clear();
    press({20, 20});
    release({150, 80});
    EXPECT_EQ(joined(signals), "press@10 release") << "released outside: no click";

    signals.clear();
    move({20, 20});
    press({20, 20}, UIA::MouseButton::Right);
    release({20, 20}, UIA::MouseButton::Right);
    EXPECT_EQ(joined(signals), "right") << "the pointer never left the button for the pane";
}

TEST_F(TextWidgets, AHeldButtonRepeatsAfterTheDelayUntilReleased)
{
    auto button = add<Button>("b", {10, 10, 60, 40}, "OK");
    int held = 0;
    button->held.connect([&] { ++held; });
    paintAll();
    press({20, 20});
    for (int i = 0; i < 4; ++i)
        pane->tick();
    EXPECT_EQ(held, 0) << "the first held comes on the fifth tick";
    pane->tick();
    EXPECT_EQ(held, 1);
    pane->tick();
    pane->tick();
    EXPECT_EQ(held, 3) << "then every tick";
    release({20, 20});
    pane->tick();
    pane->tick();
    EXPECT_EQ(held, 3);
    EXPECT_FALSE(pane->hasPendingTicks());
}

TEST_F(TextWidgets, OnlyEnterIsConsumedByAButton)
{
    Button button;
    struct Key {
        std::int32_t code;
        std::int32_t key;
        bool consumed;
    };
    const Key keys[] = {
        {UIA::EventCode::KeyDown, UIA::KeyCode::Enter, true},
        {UIA::EventCode::KeyDown, UIA::KeyCode::Enter | UIA::Modifier::Shift, true},
        {UIA::EventCode::KeyDown, UIA::KeyCode::Enter | UIA::KeyCode::Keypad, true},
        {UIA::EventCode::KeyUp, UIA::KeyCode::Enter, false},
        {UIA::EventCode::KeyDown, ' ', false},
    };
    for (const Key& k : keys) {
        UIA::KeyEventData data{k.key, -1, 1};
        EXPECT_EQ(button.handleKey(k.code, &data), k.consumed) << std::hex << k.key;
    }
}

class Multiline : public TextWidgets {
protected:
    std::shared_ptr<MultilineLabel> label(const char* id, GP::Rect rect)
    {
        auto l = add<MultilineLabel>(id, rect);
        paintAll();
        return l;
    }
    std::int32_t charWidth(const char* text)
    {
        UIA::Font* font = root->getFont();
        return font ? font->getTextWidth(text) : 0;
    }
    std::vector<std::string> lines(const DETAIL::MultilineText& t)
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < t.lineCount(); ++i)
            out.push_back(t.line(i));
        return out;
    }
};

TEST_F(Multiline, TextIsCleanedAndBrokenAtLineFeeds)
{
    auto l = label("m", {0, 0, 200, 100});
    l->setText("a\r\nb\tc");
    EXPECT_EQ(l->getText(), "a\nbc");
    EXPECT_EQ(lines(*l), (std::vector<std::string>{"a\n", "bc"}));
    l->setText("");
    EXPECT_EQ(l->lineCount(), 1u) << "an empty text is one empty line";
}

TEST_F(Multiline, ACharacterWiderThanTheLineStaysOnItsLineWithoutAnEmptyOneBefore)
{
    auto l = label("m", {0, 0, 1, 100});
    ASSERT_GT(charWidth("a"), 1);
    l->setText("ab");
    EXPECT_EQ(lines(*l), (std::vector<std::string>{"a", "b"}));
    l->setText("a\nb");
    EXPECT_EQ(lines(*l), (std::vector<std::string>{"a\n", "b"}));
}

TEST_F(Multiline, BrokenUtf8IsReplacedInsteadOfStoppingTheUpdate)
{
    auto l = label("m", {0, 0, 200, 100});
    const std::string broken[] = {"ab\x80"
                                  "c",
                                  "\xC3",
                                  "x\xE2\x82",
                                  "\xED\xA0\x80",
                                  "\xC0\xAF",
                                  "\xF4\x90\x80\x80"};
    for (const std::string& text : broken) {
        EXPECT_NO_THROW(l->setText(text));
        EXPECT_NE(l->getText().find("\xEF\xBF\xBD"), std::string::npos);
        EXPECT_NO_THROW(paintAll());
    }
    l->setText("ab\x80"
               "c");
    EXPECT_EQ(l->getText(), "ab\xEF\xBF\xBD"
                            "c");
}

TEST_F(Multiline, LinesBreakAfterSpacesAndMarksOrInsideLongWords)
{
    const std::int32_t w = charWidth("one, t");
    ASSERT_GT(w, 0);
    auto l = label("m", {0, 0, w, 100});
    l->setText("one, two");
    EXPECT_EQ(lines(*l), (std::vector<std::string>{"one, ", "two"}));
    l->setText("abcdefghijklmnop qr");
    const std::vector<std::string> broken = lines(*l);
    ASSERT_GE(broken.size(), 3u);
    EXPECT_EQ(broken.front().substr(0, 3), "abc") << "a word too long for the width is broken inside";
    for (const std::string& line : broken)
        EXPECT_LE(charWidth(line.c_str()), w) << line;
    EXPECT_TRUE(broken.back().ends_with(" qr"));
    l->setText("a/b-c");
    EXPECT_EQ(l->lineCount(), 1u);
}

TEST_F(Multiline, AutomaticHeightGrowsWithTheLines)
{
    load("MultilineLabel { line-spacing: 2 }");
    auto l = label("m", {0, 0, 200, 10});
    l->setAutoHeight(true);
    l->setText("1\n2\n3");
    const std::int32_t lineHeight = l->lineHeight();
    ASSERT_GT(lineHeight, 0);
    EXPECT_EQ(l->getSize().height, (lineHeight + 2) * 3);
}

TEST_F(Multiline, LinesThatDoNotFitEndInTwoDots)
{
    load("MultilineLabel { foreground-color: #ffffff; margin-top: 1 }");
    auto probe = label("probe", {0, 0, 10, 10});
    const std::int32_t step = probe->lineHeight();
    ASSERT_GT(step, 0);
    // Room for two and a half lines: the second is the last drawn, with "..".
    auto l = label("m", {0, 0, 200, 1 + step * 5 / 2});
    l->setText("x\ny\nz");
    probe->setVisible(false);
    paintAll();
    EXPECT_GT(inked({0, 1, 200, 1 + step}), 0);
    const std::int32_t secondLine = firstInkColumn({0, 1 + step, 200, 1 + 2 * step});
    EXPECT_GE(secondLine, 0);
    const std::int32_t yWidth = charWidth("y");
    EXPECT_GT(inked({yWidth + 1, 1 + step, 200, 1 + 2 * step}), 0) << "the dots after the y";
    EXPECT_EQ(inked({0, 1 + 2 * step, 200, l->getSize().height}), 0) << "the third line is not drawn";
}

TEST_F(Multiline, CentredLinesSitInTheMiddle)
{
    load("MultilineLabel { foreground-color: #ffffff; vertical-alignment: center }");
    auto l = label("m", {0, 0, 200, 60});
    l->setText("x\nx");
    paintAll();
    const std::int32_t step = l->lineHeight();
    const std::int32_t offset = (60 - 2 * step) / 2;
    EXPECT_EQ(inked({0, 0, 200, offset}), 0);
    EXPECT_GT(inked({0, offset, 200, offset + step}), 0);
    EXPECT_EQ(inked({0, offset + 2 * step, 200, 60}), 0);
}

}  // namespace
}  // namespace VT::VWL::Test
