// Which rule gives a widget its value: specificity, then the order rules were written; selectors by
// type, class, identifier, attributes, ancestors and states; the candidate cache and what renews it.
#include <gtest/gtest.h>

#include "support/StyleFixtures.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleParser2.h"
#include "vt/vwl/StyleSheet.h"

namespace VT::VWL::Test {
namespace {

std::uint32_t specificityOf(const std::string& selector)
{
    StyleParser2 parser;
    EXPECT_TRUE(parser.processString(selector + " { x: 1 }"));
    EXPECT_EQ(parser.styleBlocks().size(), 1u) << selector;
    return parser.styleBlocks().at(0).selectors.at(0).specificity();
}

TEST(StyleCascade, SpecificityWeighsIdentifierClassAttributesTypeAndStates)
{
    const struct {
        const char* selector;
        std::uint32_t specificity;
    } cases[] = {
        {"*", 0},
        {"Bar", 1},
        {"*.c", 0x10000},
        {"*#i", 0x1000000},
        {"Bar[a=b][a^=c][d=e]", 1 + 2 * 16},
        {"*:over:!enabled:hot", 2 * 256},
        {"Bar.c#i", 0x1010001},
        {"Bar.c::Bar#i Button:selected:down", 0x10001 + 0x1000001 + 1 + 2 * 256},
        {"Bar:over Button", 2},  // states count on the subject only
    };
    for (const auto& c : cases)
        EXPECT_EQ(specificityOf(c.selector), c.specificity) << c.selector;
}

class CascadeTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        sheet = std::make_unique<StyleSheet>(getManagerContainer());
        pane = std::make_unique<Pane>();
        pane->setStyleSheet(sheet.get());
    }
    void TearDown() override
    {
        pane.reset();
        sheet.reset();
        LibraryTest::TearDown();
    }
    void load(const std::string& text)
    {
        ErrorLog log;
        ASSERT_TRUE(sheet->loadString(text));
        ASSERT_EQ(log.joined(), "");
    }
    // The root of a tree of the given types, each the only child of the one before; the last is returned.
    std::shared_ptr<TestWidget> chain(std::initializer_list<const char*> types)
    {
        std::shared_ptr<TestWidget> last;
        for (const char* type : types) {
            auto w = makeWidget(type);
            if (!last)
                pane->setRootWidget(w, vt::symbol("root"));
            else
                last->addChild(w, vt::symbol(""));
            last = w;
        }
        return last;
    }
    static std::string x(const Widget& w)
    {
        const PropertyValue* v = w.findStyleValue(vt::symbol("x"));
        return v ? describe(*v) : "none";
    }

    std::unique_ptr<StyleSheet> sheet;
    std::unique_ptr<Pane> pane;
};

TEST_F(CascadeTest, TheMostSpecificRuleWinsAndAmongEqualsTheFirstWritten)
{
    load("Button { x: 1 } *.c { x: 2 } Button { x: 3 } *#i { x: 4 } *.c { x: 5 }");
    auto w = chain({"Button"});
    EXPECT_EQ(x(*w), "int 1");
    w->setStyle("c");
    EXPECT_EQ(x(*w), "int 2");
    auto named = makeWidget("Button", "c");
    w->addChild(named, vt::symbol("i"));
    EXPECT_EQ(x(*named), "int 4");
}

TEST_F(CascadeTest, StatesAreTestedAtEveryLookup)
{
    load(std::string(builtInStyleSheet) + "*:!enabled { background-color: #000001 }\n"
                                          "*:selected { background-color: #000002 }\n"
                                          "*:focus { background-color: #000003 }\n"
                                          "*:input { background-color: #000004 }\n"
                                          "*:dormant { background-color: #000005 }\n");
    auto root = chain({"Label"});
    auto w = makeWidget("Button");
    root->addChild(w, vt::symbol("b"));
    auto colour = [&] { return w->getStyleColor(vocabulary().colors[roleBackground], 0); };
    EXPECT_EQ(colour(), 0xFFC0C0C0u);
    pane->setHoverWidget(w);
    EXPECT_EQ(colour(), 0xFFD0D0D0u);
    pane->setCaptureWidget(w);
    EXPECT_EQ(colour(), 0xFFD0D0D0u) << "down needs the left button held";
    pane->setButtonState(1, true);
    EXPECT_EQ(colour(), 0xFFB0B0B0u) << "down and over are equal; down is written first";
    pane->setButtonState(1, false);
    pane->setHoverWidget(nullptr);

    w->setEnabled(false);
    EXPECT_EQ(colour(), 0xFF000001u);
    w->setEnabled(true);
    w->setSelected(true);
    EXPECT_EQ(colour(), 0xFF000002u);
    w->setSelected(false);
    w->setFocusable(true);
    pane->setFocus(w);
    EXPECT_EQ(colour(), 0xFF000003u);
    w->setFocusable(false);
    pane->forgetWidget(w.get());
    w->setTakesInput(true);
    pane->setInputWidget(w);
    EXPECT_EQ(pane->getInputWidget(), w.get());
    EXPECT_EQ(colour(), 0xFF000004u);
    pane->forgetWidget(w.get());
    w->dormant = true;
    EXPECT_EQ(colour(), 0xFF000005u);
}

TEST_F(CascadeTest, TwoStatesBeatOneAndDownBeatsOverByOrder)
{
    load("Button#Action:selected { x: 1 } Button#Action:down { x: 2 } Button#Action:over { x: 4 }\n"
         "Button#Action:selected:down { x: 3 }");
    auto root = chain({"Bar"});
    auto b = makeWidget("Button");
    root->addChild(b, vt::symbol("Action"));
    b->setSelected(true);
    pane->setCaptureWidget(b);
    pane->setButtonState(1, true);
    EXPECT_EQ(x(*b), "int 3");
    b->setSelected(false);
    pane->setHoverWidget(b);
    EXPECT_EQ(x(*b), "int 2");
}

TEST_F(CascadeTest, AttributesAreTestedAtEveryLookup)
{
    load("Bar#Info { x: 1 }\nBar#Info[ background=error ] { x: 2 }\nBar#Info[background^=war] { x: 3 }\n"
         "Bar#Info[background$=ice] { x: 4 }\nBar#Info[background*=mm] { x: 5 }\n"
         "Bar#Info[background!=ok] { y: 1 }\n");
    auto root = chain({"Bar"});
    auto info = makeWidget("Bar");
    root->addChild(info, vt::symbol("Info"));
    const vt::symbol y("y");
    EXPECT_EQ(x(*info), "int 1");
    EXPECT_EQ(info->findStyleValue(y), nullptr) << "no attribute: no value to compare";
    const struct {
        const char* value;
        const char* x;
        bool y;
    } cases[] = {
        {"error", "int 2", true},   {"warning", "int 3", true}, {"notice", "int 4", true},
        {"comment", "int 5", true}, {"ok", "int 1", false},     {"okay", "int 1", true},
    };
    for (const auto& c : cases) {
        info->setAttribute("background", c.value);
        EXPECT_EQ(x(*info), c.x) << c.value;
        EXPECT_EQ(info->findStyleValue(y) != nullptr, c.y) << c.value;
    }
}

TEST_F(CascadeTest, SelectorFunctionsStandInForMissingAttributes)
{
    load("*[getClass=Button] { x: 1 } *[getStyle=big][getId=b] { x: 2 }\n"
         "Bar[isHorizontal=false] { x: 3 } Bar[isHorizontal=yes] { x: 4 }");
    auto root = chain({"Bar"});
    EXPECT_EQ(x(*root), "none") << "no direction: isHorizontal gives no value";
    root->horizontal = false;
    EXPECT_EQ(x(*root), "int 3");
    root->horizontal = true;
    EXPECT_EQ(x(*root), "int 4");
    auto b = makeWidget("Button", "big");
    root->addChild(b, vt::symbol("b"));
    EXPECT_EQ(x(*b), "int 2");
    b->setAttribute("getId", "other");
    EXPECT_EQ(x(*b), "int 1") << "an own attribute of that name comes first";
}

TEST_F(CascadeTest, AncestorsMatchAtAnyDepthOrAsDirectParent)
{
    load("Bar::Button { x: 2 }\nBar Button { x: 1 }\nBar.design::Bar Button { x: 3 }\ntree Button { x: 4 }\n"
         "Other Bar Button { x: 5 }");
    auto direct = chain({"Bar", "Button"});
    EXPECT_EQ(x(*direct), "int 2");
    auto deep = chain({"Bar", "Label", "Button"});
    EXPECT_EQ(x(*deep), "int 1");
    // The nearest bar's parent lacks the class; one further up has it: found after the restart.
    auto tree = chain({"Bar"});
    tree->setStyle("design");
    auto b1 = makeWidget("Bar");
    auto other = makeWidget("Label");
    auto b2 = makeWidget("Bar");
    auto button = makeWidget("Button");
    tree->addChild(b1, vt::symbol());
    b1->addChild(other, vt::symbol());
    other->addChild(b2, vt::symbol());
    b2->addChild(button, vt::symbol());
    EXPECT_EQ(x(*button), "int 3");
    auto templ = chain({"tree<Bar>", "Button"});
    EXPECT_EQ(x(*templ), "int 4");
    auto prefixOnly = chain({"treeView", "Button"});
    EXPECT_EQ(x(*prefixOnly), "none");
}

TEST_F(CascadeTest, MovingOrRestylingAWidgetSelectsItsRulesAgain)
{
    load("Bar Button { x: 1 } Label Button { x: 2 } Button.big { x: 3 }");
    auto bar = chain({"Panel"});
    auto inBar = makeWidget("Bar");
    auto inLabel = makeWidget("Label");
    bar->addChild(inBar, vt::symbol());
    bar->addChild(inLabel, vt::symbol());
    auto b = makeWidget("Button");
    auto leaf = makeWidget("Button");
    inBar->addChild(b, vt::symbol());
    b->addChild(leaf, vt::symbol());
    EXPECT_EQ(x(*b), "int 1");
    EXPECT_EQ(x(*leaf), "int 1");
    inLabel->addChild(b, vt::symbol());
    EXPECT_EQ(x(*b), "int 2");
    EXPECT_EQ(x(*leaf), "int 2") << "the moved widget's subtree is selected again too";
    b->setStyle("big");
    EXPECT_EQ(x(*b), "int 3");
}

TEST_F(CascadeTest, AWidgetWithoutAPaneHasNoValues)
{
    load("* { x: 1 }");
    auto loose = makeWidget("Button");
    bool found = true;
    EXPECT_EQ(loose->getStyleInt(vt::symbol("x"), 42, &found), 42);
    EXPECT_FALSE(found);
    EXPECT_TRUE(getMatchingRules(*loose, vt::symbol("x")).empty());
}

TEST_F(CascadeTest, WithoutAStylesheetOfItsOwnAPaneUsesTheCurrentOne)
{
    pane->setStyleSheet(nullptr);
    auto bar = chain({"Bar"});
    EXPECT_EQ(bar->getStyleColor(vocabulary().colors[roleBackground], 0), 0xFF202020u);
}

}  // namespace
}  // namespace VT::VWL::Test
