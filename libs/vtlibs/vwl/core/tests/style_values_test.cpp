// Typed values and how widgets read them: the getters' rules ("no" is none), truth readings, four-sided
// properties, the composite properties a block builds, restyling and the style record.
#include <gtest/gtest.h>

#include "support/StyleFixtures.h"
#include "vt/uia/Font.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleRecord.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL::Test {
namespace {

TEST(StyleValues, TruthReading)
{
    using P = PropertyValue;
    const struct {
        P value;
        std::optional<bool> truth;
    } cases[] = {
        {P::ofBool(true), true},
        {P::ofBool(false), false},
        {P::ofInt(1, Property::unitNone), true},
        {P::ofInt(0, Property::unitNone), false},
        {P::ofInt(1, Property::unitPixels), std::nullopt},
        {P::ofUnsigned(5, Property::unitNone), true},
        {P::ofUnsigned(5, Property::unitColor), std::nullopt},
        {P::ofString("yes", Property::unitString), true},
        {P::ofString("true", Property::unitString), true},
        {P::ofString("no", Property::unitString), false},
        {P::ofString("false", Property::unitString), false},
        {P::ofString("maybe", Property::unitString), std::nullopt},
        {P::ofString("yes", Property::unitUrl), std::nullopt},
        {P::ofFloat(1.0f, Property::unitNone), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.asBool(), c.truth) << describe(c.value);
}

TEST(StyleValues, AlignmentWords)
{
    EXPECT_EQ(parseHorizontalAlignment("left"), 4096u);
    EXPECT_EQ(parseHorizontalAlignment("right"), 1u);
    EXPECT_EQ(parseHorizontalAlignment("center"), 0u);
    EXPECT_EQ(parseHorizontalAlignment("middle"), 4096u);
    EXPECT_EQ(parseVerticalAlignment("top"), 256u);
    EXPECT_EQ(parseVerticalAlignment("bottom"), 16u);
    EXPECT_EQ(parseVerticalAlignment("center"), 0u);
    // An unknown word centres; it never sets the horizontal "left" bit.
    EXPECT_EQ(parseVerticalAlignment("middle"), 0u);
    EXPECT_EQ(paletteColorName(2, 7), vt::symbol("palette2-color7"));
}

class ValuesTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        sheet = std::make_unique<StyleSheet>(getManagerContainer());
        pane = std::make_unique<Pane>();
        pane->setStyleSheet(sheet.get());
        root = makeWidget("Bar");
        pane->setRootWidget(root, vt::symbol("root"));
    }
    void TearDown() override
    {
        root.reset();
        pane.reset();
        sheet.reset();
        LibraryTest::TearDown();
    }
    void load(const std::string& text, const std::string& expectedErrors = "")
    {
        ErrorLog log;
        ASSERT_TRUE(sheet->loadString(text));
        ASSERT_EQ(log.joined(), expectedErrors);
    }
    std::shared_ptr<TestWidget> child(const char* type, const char* id)
    {
        auto w = makeWidget(type);
        root->addChild(w, vt::symbol(id));
        return w;
    }

    std::unique_ptr<StyleSheet> sheet;
    std::unique_ptr<Pane> pane;
    std::shared_ptr<TestWidget> root;
};

TEST_F(ValuesTest, GettersTakeTheirKindReadNoAsNoneAndElseTheDefault)
{
    load("Label { int: 5; real: 1.5; colour: #102030; text: left; no: no; truth: yes; one: 1; onepx: 1px;"
         " url: url('a'); }");
    auto w = child("Label", "l");
    const auto s = [](const char* name) { return vt::symbol(name); };
    bool found = false;
    struct Read {
        const char* property;
        std::int32_t i;
        bool iFound;
        std::uint32_t colour;
        bool cFound;
        std::string text;
        bool tFound;
        bool truth;
        bool bFound;
    };
    const Read cases[] = {
        {"int", 5, true, 7, false, "d", false, true, true},
        {"real", 9, false, 7, false, "d", false, false, false},
        {"colour", 9, false, 0xFF102030, true, "d", false, false, false},
        {"text", 9, false, 7, false, "left", true, false, false},
        {"no", 0, true, 0, true, "no", true, false, true},
        {"truth", 9, false, 7, false, "yes", true, true, true},
        {"one", 1, true, 7, false, "d", false, true, true},
        {"onepx", 1, true, 7, false, "d", false, false, false},
        {"url", 9, false, 7, false, "a", true, false, false},
        {"missing", 9, false, 7, false, "d", false, false, false},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(w->getStyleInt(s(c.property), 9, &found), c.i);
        EXPECT_EQ(found, c.iFound);
        EXPECT_EQ(w->getStyleColor(s(c.property), 7, &found), c.colour);
        EXPECT_EQ(found, c.cFound);
        EXPECT_EQ(w->getStyleString(s(c.property), "d", &found), c.text);
        EXPECT_EQ(found, c.tFound);
        EXPECT_EQ(w->getStyleBool(s(c.property), false, &found), c.truth);
        EXPECT_EQ(found, c.bFound);
    }
    EXPECT_EQ(w->getStyleFont(s("no"), reinterpret_cast<UIA::Font*>(w.get()), &found), nullptr);
    EXPECT_TRUE(found);
}

TEST_F(ValuesTest, FourSidedPropertiesTakeTheShorthandThenEachSide)
{
    load("Label#a { margin: 10; margin-left: 2 } Label#b { margin-top: 4 } Label#c { outer-margin: 3px; "
         "outer-margin-bottom: -1 }");
    const Widget::Sides start{1, 2, 3, 4};
    EXPECT_EQ(child("Label", "a")->getStyleSides(vocabulary().margin, start), (Widget::Sides{2, 10, 10, 10}));
    EXPECT_EQ(child("Label", "b")->getStyleSides(vocabulary().margin, start), (Widget::Sides{1, 4, 3, 4}));
    EXPECT_EQ(child("Label", "c")->getStyleSides(vocabulary().outerMargin, start),
              (Widget::Sides{3, 3, 3, -1}));
}

TEST_F(ValuesTest, ABlockBuildsItsOwnCompositesFromItsComponents)
{
    load("Label { image: url('frames.png'); animations: 7; fixed-left: 6; relative-left: 3; font-size: 13 }\n"
         "Label#b { animations: 2; dye-mask: url('mask.png'); fixed: 2px; foreground-relative-top: -4 }\n"
         "Label#c { font-family: Sans; font-style: bold; font-style: underline; font-hinting: true }\n"
         "Label#d { font-name: url('raldo.ttf'); font-size: 11px; font-resid: 5 }\n"
         "Label#e { image: no }\n");
    const Vocabulary& n = vocabulary();
    auto a = child("Label", "a");
    const LazyPicture* picture = a->findStyleValue(n.picture)->asPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->hasLoader());
    EXPECT_EQ(picture->getAnimations(), 7u);
    EXPECT_EQ(picture->getFixedLeft(), 6);
    EXPECT_EQ(picture->getMarginFlags(), UIA::PictureProperties::fixedLeftRightFlag);
    EXPECT_EQ(describe(*a->findStyleValue(n.pictureDisplacement)), "point 3,0");
    const UIA::Font* font = a->getStyleFont(n.font, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getResourceId(), 1);
    EXPECT_EQ(font->getSize(), 13);

    // The second block's components do not reach the first block's picture: its own values win.
    auto b = child("Label", "b");
    const LazyPicture* mask = b->findStyleValue(n.dyeMaskPicture)->asPicture();
    EXPECT_EQ(mask->getAnimations(), 0u) << "animations count the image's frames, not the dye mask's";
    EXPECT_EQ(mask->getFixedTop(), 2);
    EXPECT_EQ(mask->getMarginFlags(), 3u);
    EXPECT_EQ(b->findStyleValue(n.picture)->asPicture()->getAnimations(), 7u)
        << "from the less specific block";
    EXPECT_EQ(describe(*b->findStyleValue(n.textDisplacement)), "point 0,-4");

    // A font by family name is looked for, but the framework knows no families: the rule holds none.
    bool found = false;
    EXPECT_EQ(child("Label", "c")->getStyleFont(n.font, nullptr, &found), nullptr);
    EXPECT_TRUE(found);
    const UIA::Font* named = child("Label", "d")->getStyleFont(n.font, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getName(), "raldo.ttf");
    EXPECT_EQ(named->getSize(), 11);
    EXPECT_EQ(named->getResourceId(), 0);

    const LazyPicture* none = child("Label", "e")->findStyleValue(n.picture)->asPicture();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->hasLoader() || none->hasPictures())
        << "an image of \"no\" overrides with an empty picture";
}

TEST_F(ValuesTest, FontsAreSharedByDescription)
{
    load(
        "Label#a { font-size: 13 } Label#b { font-size: 13; font-style: nothing } Label#c { font-size: 12 }");
    const Vocabulary& n = vocabulary();
    UIA::Font* a = child("Label", "a")->getStyleFont(n.font, nullptr);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(child("Label", "b")->getStyleFont(n.font, nullptr), a);
    bool found = true;
    EXPECT_EQ(child("Label", "c")->getStyleFont(n.font, nullptr, &found), nullptr);
    EXPECT_FALSE(found) << "the default description adds no font rule";
}

TEST_F(ValuesTest, AComponentOfTheWrongKindIsReportedAndLeftOut)
{
    load("Label {\n image: url('p.png');\n animations: 2.5;\n fixed-left: 1.5px;\n animations: 3; font-size: "
         "9.5;"
         " font-family: 12;\n relative-top: 7%; }",
         "Stylesheet error: (StyleParser2::processString):3 - PARSER ERROR at line 3: invalid value for "
         "animations\n"
         "Stylesheet error: (StyleParser2::processString):4 - PARSER ERROR at line 4: invalid value for "
         "fixed-left\n"
         "Stylesheet error: (StyleParser2::processString):5 - PARSER ERROR at line 5: invalid value for "
         "font-size\n"
         "Stylesheet error: (StyleParser2::processString):5 - PARSER ERROR at line 5: invalid value for "
         "font-family\n");
    const Vocabulary& n = vocabulary();
    auto w = child("Label", "l");
    const LazyPicture* picture = w->findStyleValue(n.picture)->asPicture();
    EXPECT_EQ(picture->getAnimations(), 3u);
    EXPECT_EQ(picture->getMarginFlags(), 0u);
    EXPECT_EQ(w->findStyleValue(n.font), nullptr);
    EXPECT_EQ(w->findStyleValue(n.pictureDisplacement), nullptr)
        << "a unit that does not fit is left out silently";
    EXPECT_EQ(describe(*w->findStyleValue(vt::symbol("animations"))), "float 2.5")
        << "a component stays a rule of its own name; the first written wins";
}

TEST_F(ValuesTest, RestyleWritesGeometryAndPaintOrder)
{
    load("Label#a { margin: 4; outer-margin-top: 2; min-width: 30; max-height: 50; width: 60; "
         "draw_foreground: yes;"
         " x: 7; z-index: 3 }\n"
         "Label#b { height: 20; draw_foreground: no }\n");
    auto a = child("Label", "a");
    auto b = child("Label", "b");
    auto c = child("Label", "c");
    a->setSize(10, 100);
    a->applyStyle();
    EXPECT_EQ(a->getMargins(), (Widget::Sides{4, 4, 4, 4}));
    EXPECT_EQ(a->getOuterMargins(), (Widget::Sides{0, 2, 0, 0}));
    EXPECT_EQ(a->getMinimumSize(), (Widget::Size{60, 0}));
    EXPECT_EQ(a->getMaximumSize(), (Widget::Size{60, 50}));
    EXPECT_EQ(a->getSize(), (Widget::Size{60, 50}));
    EXPECT_EQ(a->getPosition(), (GP::Point{7, 0}));
    EXPECT_TRUE(a->getFlags() & Widget::flagPlacedExplicitly);
    EXPECT_EQ(a->getFlags() & 0x6000u, Widget::flagPaintAfterChildren);
    EXPECT_EQ(a->getZIndex(), 3);
    EXPECT_FALSE(a->getFlags() & Widget::flagStyleDirty);

    b->applyStyle();
    EXPECT_EQ(b->getFlags() & 0x6000u, Widget::flagPaintBeforeChildren);
    EXPECT_EQ(b->getSize(), (Widget::Size{0, 20}));
    EXPECT_FALSE(b->getFlags() & Widget::flagPlacedExplicitly);

    const std::uint32_t before = c->getFlags();
    c->applyStyle();
    EXPECT_EQ(c->getFlags(), before & ~Widget::flagStyleDirty) << "no declaration keeps the flags";
}

TEST_F(ValuesTest, AnEqualZIndexRequestsNoRelayout)
{
    load("Label#a { z-index: 0 } Label#b { z-index: 2 }");
    auto a = child("Label", "a");
    auto b = child("Label", "b");
    for (auto* w : {a.get(), b.get(), root.get()})
        w->applyStyle();
    pane->dirtyWord().store(0);
    a->applyStyle();
    EXPECT_EQ(pane->dirtyWord().load(), 0u);
    b->applyStyle();
    EXPECT_EQ(pane->dirtyWord().load(), 0u) << "the z-index is already 2";
}

TEST_F(ValuesTest, TheRecordPicksByStateAtPaintTimeWithoutRestyle)
{
    load("Button { animation-index: 0; foreground-color: #000010; horizontal-alignment: center;"
         " vertical-alignment: middle; picture-includes-margin: yes }\n"
         "Button:selected { animation-index: 1 }\nButton:down { animation-index: 2 }\n"
         "Button:over { animation-index: 4; foreground-color: #000020; vertical-alignment: bottom }\n"
         "Button:!enabled { animation-index: 6 }\n"
         "Button:selected:over { animation-index: 5 }\n"
         "Button[fancy=yes] { background-color-palette: 2 }\n"
         "Bar { palette2-color1: #ABCDEF }\n");
    auto b = child("Button", "b");
    b->applyStyle();
    const StyleRecord& record = getStyleSheetManager().styleRecord(*b);
    const auto frame = [&] { return record.animationIndex(); };
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(record.alignment(), 0u) << "centre, and an unknown vertical word centres too";
    EXPECT_TRUE(record.pictureIncludesMargin());
    pane->setHoverWidget(b);
    EXPECT_EQ(frame(), 4);
    EXPECT_EQ(record.color(roleForeground, false, 0), 0xFF000020u);
    EXPECT_EQ(record.alignment(), 16u);
    b->setSelected(true);
    EXPECT_EQ(frame(), 5);
    pane->setHoverWidget(nullptr);
    EXPECT_EQ(frame(), 1);
    b->setSelected(false);
    b->setEnabled(false);
    EXPECT_EQ(frame(), 6);
    EXPECT_EQ(record.color(roleForeground, false, 0), 0xFF000010u);
    EXPECT_EQ(record.color(roleBackground, false, 1), 0u);
    EXPECT_EQ(record.font(), record.defaultFont());

    b->setAttribute("fancy", "yes");
    b->applyStyle();
    EXPECT_EQ(record.palette(roleBackground), 2);
    EXPECT_EQ(record.color(roleBackground, false, 1), 0xFFABCDEFu) << "read on the pane's root";
}

}  // namespace
}  // namespace VT::VWL::Test
