// The widget library's start-up, its resources (stylesheets, pictures, fonts) from the program, the
// picture and font caches, and the style-error handlers.
#include <gtest/gtest.h>

#include "support/StyleFixtures.h"
#include "vt/gp/Assertion.h"
#include "vt/uia/Font.h"
#include "vt/uia/Picture.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/ManagerContainer.h"
#include "vt/vwl/Pane.h"
#include "vt/vwl/StyleRecord.h"

// This program carries TTFd 1, TTFd raldo.ttf, the pictures button.png (3 frames of 10 x 7), its @2x,
// panel.png and its @2x, solo.png (no @2x), and the stylesheets Main.txt, Colours.txt and Self.txt.
namespace VT::VWL::Test {
namespace {

TEST(WidgetLibrary, StartsStopsAndStartsAgain)
{
    GP::Assertion::setThrowOnAssertion(true);
    ASSERT_TRUE(init());
    EXPECT_TRUE(isInitialised());
    ManagerContainer* first = getManagerContainer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(getStyleSheetManager().currentName(), "");
    try {
        init();
        ADD_FAILURE() << "a second start is an assertion";
    } catch (const GP::Assertion::exception& e) {
        EXPECT_STREQ(e.file, "init_vwl");
        EXPECT_EQ(e.line, 27);
    }
    shutdown();
    EXPECT_FALSE(isInitialised());
    EXPECT_EQ(getManagerContainer(), nullptr);
    EXPECT_TRUE(init());
    shutdown();
}

TEST(WidgetLibrary, StyleErrorHandlersAreCalledInOrderEachWithItsOwnCopy)
{
    std::vector<std::string> seen;
    const std::uint32_t a = addStyleErrorHandler([&](const std::string& m) { seen.push_back("a " + m); });
    const std::uint32_t b = addStyleErrorHandler([&](const std::string& m) {
        seen.push_back("b " + m);
        const_cast<std::string&>(m) += " changed";
    });
    const std::uint32_t c = addStyleErrorHandler([&](const std::string& m) { seen.push_back("c " + m); });
    notifyStyleError("x");
    removeStyleErrorHandler(b);
    notifyStyleError("y");
    removeStyleErrorHandler(a);
    removeStyleErrorHandler(c);
    notifyStyleError("z");
    EXPECT_EQ(seen, (std::vector<std::string>{"a x", "b x", "c x", "a y", "c y"}));
}

class LibraryResources : public LibraryTest {
protected:
    ManagerContainer& container() { return *getManagerContainer(); }
};

TEST_F(LibraryResources, EmbeddedResourcesByKindAndMissOnesReported)
{
    ErrorLog log;
    EXPECT_NE(container().getResourceStream("Main.txt", ManagerContainer::kindStyleSheet, true), nullptr);
    EXPECT_NE(container().getResourceStream("BUTTON.PNG", ManagerContainer::kindPicture, true), nullptr);
    EXPECT_NE(container().getResourceStream("raldo.ttf", ManagerContainer::kindFont, true), nullptr);
    EXPECT_EQ(container().getResourceStream("Main.txt", ManagerContainer::kindPicture, false), nullptr);
    EXPECT_EQ(container().getResourceStream("nothing.png", ManagerContainer::kindPicture, true), nullptr);
    EXPECT_EQ(log.joined(),
              "VWL::ManagerContainer::getResourceStream - can't load linked resource nothing.png\n");
    EXPECT_EQ(container().getResourceMode(), ManagerContainer::modeResources);
    setSkinFolderEnabled(true);
    EXPECT_EQ(container().getResourceMode(), ManagerContainer::modeResources) << "decided once";
}

TEST_F(LibraryResources, TheApplicationsStylesheetReplacesTheBuiltInOne)
{
    Pane pane;
    auto root = makeWidget("Bar");
    auto label = makeWidget("Label");
    pane.setRootWidget(root, vt::symbol("root"));
    root->addChild(label, vt::symbol("l"));
    const Vocabulary& n = vocabulary();
    EXPECT_EQ(root->getStyleColor(n.colors[roleBackground], 0), 0xFF202020u);

    ErrorLog log;
    getStyleSheetManager().setStyleSheet("Main.txt");
    EXPECT_EQ(log.joined(), "");
    EXPECT_EQ(getStyleSheetManager().currentName(), "Main.txt");
    EXPECT_EQ(root->getStyleColor(n.colors[roleBackground], 0), 0xFF123456u) << "from the imported file";
    EXPECT_EQ(label->getStyleColor(n.colors[roleForeground], 0), 0xFF0A141Eu) << "a constant of the import";
    UIA::Font* font = label->getStyleFont(n.font, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getName(), "raldo.ttf");
    EXPECT_EQ(font->getSize(), 13);
    EXPECT_EQ(label->findStyleValue(n.colors[roleBackground]), nullptr) << "the built-in rules are gone";

    // The name that is current already loads nothing again.
    ASSERT_TRUE(getStyleSheetManager().currentStyleSheet().loadString("Bar { background-color: #000001 }"));
    getStyleSheetManager().setStyleSheet("Main.txt");
    EXPECT_EQ(root->getStyleColor(n.colors[roleBackground], 0), 0xFF000001u);
}

TEST_F(LibraryResources, AMissingStylesheetKeepsThePreviousRulesUnderTheNewName)
{
    Pane pane;
    auto root = makeWidget("Bar");
    pane.setRootWidget(root, vt::symbol("root"));
    ErrorLog log;
    getStyleSheetManager().setStyleSheet("Absent.txt");
    EXPECT_EQ(log.joined(),
              "VWL::ManagerContainer::getResourceStream - can't load linked resource Absent.txt\n");
    EXPECT_EQ(getStyleSheetManager().currentName(), "Absent.txt");
    EXPECT_EQ(root->getStyleColor(vocabulary().colors[roleBackground], 0), 0xFF202020u);
}

TEST_F(LibraryResources, AResourceImportingItselfIsACycleWhateverTheCase)
{
    ErrorLog log;
    getStyleSheetManager().setStyleSheet("Self.txt");
    EXPECT_EQ(log.joined(),
              "Stylesheet error: :1 - PARSER ERROR at line 1: recursive import of stylesheet SELF.TXT\n");
    StyleSheet& sheet = getStyleSheetManager().currentStyleSheet();
    ASSERT_NE(sheet.ruleList(vt::symbol("spacing")), nullptr);
    EXPECT_EQ(sheet.ruleList(vt::symbol("spacing"))->size(), 1u);
    ASSERT_NE(sheet.ruleList(vocabulary().colors[roleBackground]), nullptr) << "./Colours.txt is Colours.txt";
    EXPECT_EQ(sheet.ruleList(vocabulary().colors[roleBackground])->size(), 1u);
}

TEST_F(LibraryResources, LazyPicturesLoadPerScaleWithTheirDescription)
{
    UIA::PictureProperties description;
    description.setAnimations(3);
    LazyPicture lazy = container().makeLazyPicture("button.png", description);
    UIA::Picture* one = lazy.getPicture(1.0f);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getWidth(), 10);
    EXPECT_EQ(one->getFrameHeight(), 7);
    UIA::Picture* two = lazy.getPicture(2.0f);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getWidth(), 20) << "the @2x file";
    EXPECT_EQ(*two->pixelAt(0, 0), 0xFF800000u);
    EXPECT_EQ(lazy.getPicture(2.0f), two);

    // The same file and description named by another value is decoded once.
    LazyPicture again = container().makeLazyPicture("button.png", description);
    EXPECT_EQ(again.getPicture(1.0f), one);
}

// The "@2x" file is drawn for scale 2: at 2 it is used as it is, at any other scale but 1 it is resized,
// so that a picture and its borders always fit the scale asked for. Cached per scale.
TEST_F(LibraryResources, AHighResolutionPictureIsResizedToTheScaleWithItsBorders)
{
    UIA::PictureProperties description;
    description.setFixedTop(4);
    description.setFixedLeft(4);
    description.setFixedTopBottom(true);
    description.setFixedLeftRight(true);
    const struct {
        float scale;
        std::int32_t width;
        std::int32_t fixed;
    } cases[] = {{1.0f, 12, 4}, {1.5f, 18, 6}, {2.0f, 24, 8}, {1.25f, 15, 5}, {3.0f, 36, 12}, {0.5f, 6, 2}};
    std::vector<std::shared_ptr<UIA::Picture>> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const auto picture = container().loadPictureAtScale("panel.png", description, c.scale);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getWidth(), c.width);
        EXPECT_EQ(picture->getHeight(), c.width);
        EXPECT_EQ(picture->getFixedTop(), c.fixed);
        EXPECT_EQ(picture->getFixedLeft(), c.fixed);
        EXPECT_EQ(picture->getMarginFlags(), 3u);
        EXPECT_FALSE(picture->getEmptyRegionMasks().empty()) << "the empty corners are known at every scale";
        EXPECT_EQ(container().loadPictureAtScale("panel.png", description, c.scale), picture) << "cached";
        for (const auto& other : seen)
            EXPECT_NE(other, picture);
        seen.push_back(picture);
    }

    // Its pixels are the high-resolution file's (dark red), not the ordinary picture's (red) enlarged.
    UIA::PictureProperties frames;
    frames.setAnimations(3);
    LazyPicture button = container().makeLazyPicture("button.png", frames);
    const UIA::Picture* oneAndAHalf = button.getPicture(1.5f);
    ASSERT_NE(oneAndAHalf, nullptr);
    EXPECT_EQ(oneAndAHalf->getWidth(), 15);
    EXPECT_EQ(oneAndAHalf->getHeight(), 32);
    EXPECT_EQ(oneAndAHalf->getFrameCount(), 3u);
    EXPECT_EQ(*oneAndAHalf->pixelAt(14, 0), 0xFF800000u);
}

TEST_F(LibraryResources, AMissingPictureIsLookedForOnceAndAMissingHighResolutionOneIsScaledSilently)
{
    ErrorLog log;
    const UIA::PictureProperties description;
    LazyPicture missing = container().makeLazyPicture("missing.png", description);
    testing::internal::CaptureStderr();
    EXPECT_EQ(missing.getPicture(1.0f), nullptr);
    EXPECT_EQ(missing.getPicture(1.0f), nullptr);
    EXPECT_EQ(container().makeLazyPicture("missing.png", description).getPicture(1.0f), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot resolve resource: missing.png\n");
    EXPECT_EQ(log.joined(),
              "VWL::ManagerContainer::getResourceStream - can't load linked resource missing.png\n");

    // Neither the style-error handlers nor the error stream hear of the missing solo@2x.png.
    log.clear();
    LazyPicture solo = container().makeLazyPicture("solo.png", description);
    testing::internal::CaptureStderr();
    UIA::Picture* scaled = solo.getPicture(2.0f);
    UIA::Picture* between = solo.getPicture(1.5f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->getWidth(), 24) << "the 1.0 picture scaled";
    EXPECT_EQ(*scaled->pixelAt(4, 4), 0xFF090909u);
    EXPECT_EQ(*scaled->pixelAt(3, 3), 0u);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(between->getWidth(), 18);
    EXPECT_EQ(log.joined(), "");
}

TEST_F(LibraryResources, APictureFixesTheSizeOfAWidgetInTheDirectionsItHasNoBorders)
{
    getStyleSheetManager().setStyleSheet("Main.txt");
    ASSERT_TRUE(getStyleSheetManager().currentStyleSheet().loadString(
        "Button { image: url('button.png'); animations: 3; margin: 2 }\n"
        "Button#inner { picture-includes-margin: true }\n"
        "Label { image: url('panel.png'); fixed-left: 2; fixed-right: 2; margin: 1 }\n"));
    Pane pane;
    auto root = makeWidget("Bar");
    pane.setRootWidget(root, vt::symbol("root"));
    auto outer = makeWidget("Button");
    auto inner = makeWidget("Button");
    auto label = makeWidget("Label");
    root->addChild(outer, vt::symbol("outer"));
    root->addChild(inner, vt::symbol("inner"));
    root->addChild(label, vt::symbol("label"));
    for (auto* w : {outer.get(), inner.get(), label.get()})
        w->applyStyle();
    EXPECT_EQ(outer->getSize(), (Widget::Size{14, 11})) << "a frame and the margins";
    EXPECT_EQ(inner->getSize(), (Widget::Size{10, 7})) << "the picture includes the margins";
    EXPECT_EQ(label->getMinimumSize(), (Widget::Size{0, 14}))
        << "borders left and right leave the width free";
    const StyleRecord& record = getStyleSheetManager().styleRecord(*outer);
    ASSERT_NE(record.picture().getPicture(1.0f), nullptr);
    EXPECT_EQ(record.picture().getPicture(1.0f)->getFrameCount(), 3u);
}

TEST_F(LibraryResources, TheDefaultFontIsTheFirstFontResourceAtThePanesScale)
{
    Pane pane;
    pane.setScale(2.0f);
    auto root = makeWidget("Bar");
    pane.setRootWidget(root, vt::symbol("root"));
    root->applyStyle();
    UIA::Font* font = getStyleSheetManager().styleRecord(*root).font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getResourceId(), 1);
    EXPECT_EQ(font->getSize(), 12);
    EXPECT_EQ(font->getScale(), 2.0f);
}

}  // namespace
}  // namespace VT::VWL::Test
