// A widget window on a private X server: a real click through XTest gives one click signal, hovering
// repaints, what the screen shows is the canvas, and an idle window stops its timer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "os/x11/testing/Xvfb.h"
#include "support/StyleFixtures.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/Init.h"
#include "vt/vwl/Bar.h"
#include "vt/vwl/Button.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/Label.h"
#include "vt/vwl/StyleSheetManager.h"
#include "vt/vwl/Window.h"

namespace VT::VWL::Test {
namespace {

namespace testkit = os::x11::testkit;

class TestModule : public UIA::AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
TestModule testModule;  // the program's first module: its main one

using WidgetWindow = Window<UIA::StandaloneWindow>;

const char* const sheetText = "Bar { background-color: #203040 }\n"
                              "Button { background-color: #00a000; foreground-color: #000000 }\n"
                              "Button:over { background-color: #00f0f0 }\n"
                              "Label { background-color: #a0a0a0; foreground-color: #101010 }\n";

class WidgetWindowTest : public LibraryTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testkit::Xvfb::shared().running());
        setenv("DISPLAY", testkit::Xvfb::shared().name().c_str(), 1);
        ASSERT_TRUE(UIA::initUIA(UIA::apiVersion, UIA::buildVersion));
        LibraryTest::SetUp();
        app = new UIA::Application;
        ASSERT_TRUE(testModule.setApplication(app));
        sheet = std::make_unique<StyleSheet>(getManagerContainer());
        ASSERT_TRUE(sheet->loadString(sheetText));

        window = new WidgetWindow;
        window->setStyleSheet(sheet.get());
        auto root = std::make_shared<Bar>();
        root->setup(Direction::topToBottom, nullptr);
        button = std::make_shared<Button>();
        button->setup("Click", nullptr);
        button->setManualPlacement(true);
        root->addChild(button, vt::symbol("button"));
        button->setPosition({20, 20});
        button->setSize(120, 40);
        label = std::make_shared<Label>();
        label->setup("A label", nullptr);
        label->setManualPlacement(true);
        root->addChild(label, vt::symbol("label"));
        label->setPosition({20, 100});
        label->setSize(200, 30);
        window->setRootWidget(root, vt::symbol("root"));

        UIA::WindowCreationParams p;
        p.flags = UIA::WindowCreationParams::SizeGiven | UIA::WindowCreationParams::ClientSize |
                  UIA::WindowCreationParams::PositionGiven;
        p.style = UIA::WindowCreationParams::FixedFrame;
        p.rect = GP::Rect{50, 50, 50 + 320, 50 + 200};
        p.setTitle("widget window");
        ASSERT_TRUE(window->create(p));
        window->setAutoDelete(true);
        window->show(true);
        xid = client.findWindow("widget window");
        ASSERT_TRUE(testkit::pumpUntil([&] {
            return xid != 0 && client.viewable(xid) && screenMatchesCanvas();
        })) << "the window shows its canvas";
    }
    void TearDown() override
    {
        button.reset();
        label.reset();
        if (window) {
            bool gone = false;
            window->destroy();
            testkit::pumpUntil([&] { return gone = !client.viewable(xid); }, std::chrono::seconds(2));
            (void)gone;
        }
        testModule.releaseApplication();
        sheet.reset();
        LibraryTest::TearDown();
        UIA::shutdownUIA();
    }
    bool screenMatchesCanvas()
    {
        const auto shown = client.readPixels(xid, 0, 0, 320, 200);
        if (shown.size() != 320u * 200u)
            return false;
        UIA::Picture& canvas = window->getCanvas().getBuffer();
        if (canvas.getWidth() != 320 || canvas.getHeight() != 200)
            return false;
        for (std::int32_t y = 0; y < 200; ++y) {
            for (std::int32_t x = 0; x < 320; ++x) {
                if (shown[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)] !=
                    (*canvas.pixelAt(x, y) & 0xFFFFFF))
                    return false;
            }
        }
        return true;
    }
    std::uint32_t screenPixel(int x, int y)
    {
        const auto p = client.readPixels(xid, x, y, 1, 1);
        return p.empty() ? 0xFFFFFFFF : p[0];
    }

    UIA::Application* app = nullptr;
    std::unique_ptr<StyleSheet> sheet;
    WidgetWindow* window = nullptr;
    std::shared_ptr<Button> button;
    std::shared_ptr<Label> label;
    testkit::Client client{testkit::Xvfb::shared().name()};
    testkit::XWindow xid = 0;
};

TEST_F(WidgetWindowTest, ARealClickGivesOneClickAndHoverRepaints)
{
    EXPECT_EQ(screenPixel(25, 25), 0x00A000u);
    int clicks = 0;
    button->click.connect([&](const ButtonImpl::tSignalData*) { ++clicks; });
    int x = 0, y = 0;
    ASSERT_TRUE(client.originOf(xid, x, y));
    client.movePointer(x + 60, y + 40);
    ASSERT_TRUE(testkit::pumpUntil([&] { return screenPixel(25, 25) == 0x00F0F0u; }))
        << "the hover look on screen";
    client.click(x + 60, y + 40);
    ASSERT_TRUE(testkit::pumpUntil([&] { return clicks == 1; }));
    testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(clicks, 1);
    client.movePointer(x + 300, y + 190);
    ASSERT_TRUE(testkit::pumpUntil([&] { return screenPixel(25, 25) == 0x00A000u; })) << "and back";
    ASSERT_TRUE(testkit::pumpUntil([&] { return screenMatchesCanvas(); }));
}

TEST_F(WidgetWindowTest, AnIdleWindowStopsItsTimerAndWorkStartsItAgain)
{
    ASSERT_TRUE(testkit::pumpUntil([&] { return !window->isTicking(); })) << "nothing dirty, no ticks";
    int ticks = 0;
    button->held.connect([&] { ++ticks; });
    button->scheduleTick(2);
    EXPECT_TRUE(window->isTicking());
    ASSERT_TRUE(testkit::pumpUntil([&] { return ticks == 1; }));
    button->scheduleTick(0);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !window->isTicking(); }));
    label->setText("Changed");
    EXPECT_TRUE(window->isTicking());
    ASSERT_TRUE(testkit::pumpUntil([&] { return screenMatchesCanvas() && !window->isTicking(); }));
}

}  // namespace
}  // namespace VT::VWL::Test
