// A widget window on a private X server: a real click through XTest gives one click signal, hovering
// repaints, what the screen shows is the canvas, an idle window stops its timer; a widget's focus
// request takes the keyboard, a capture keeps the pointer, and a widget's drag delivers its payload
// to a widget of another window.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "os/x11/testing/Xvfb.h"
#include "support/StyleFixtures.h"
#include "support/WidgetFixtures.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/DragDrop.h"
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

// A widget window that notes the pointer and focus events its system window gives it.
class RecordingWindow : public WidgetWindow {
public:
    struct Heard {
        std::int32_t code;
        std::int32_t x, y;
    };
    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code == UIA::EventCode::MouseDrag || code == UIA::EventCode::MouseMove) {
            const auto* m = static_cast<const UIA::MouseEventData*>(data);
            heard.push_back({code, m->x, m->y});
        } else if (code == UIA::EventCode::FocusIn || code == UIA::EventCode::FocusOut) {
            heard.push_back({code, 0, 0});
        }
        return WidgetWindow::handleEvent(code, data);
    }
    int count(std::int32_t code) const
    {
        return static_cast<int>(
            std::count_if(heard.begin(), heard.end(), [&](const Heard& h) { return h.code == code; }));
    }
    std::vector<Heard> heard;
};

// A focusable widget that takes every key.
class KeyWidget : public TestWidget {
public:
    KeyWidget() : TestWidget("Keys") { setFocusable(true); }
    bool handleKey(std::int32_t code, void* data) override
    {
        if (code == UIA::EventCode::KeyDown)
            keys.push_back(static_cast<UIA::KeyEventData*>(data)->key & 0xFFFF);
        return true;
    }
    std::vector<std::int32_t> keys;
};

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

        window = new RecordingWindow;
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
    // Lets the server and the program settle for a moment.
    static void settle(int ms = 150)
    {
        testkit::pumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    }
    std::uint32_t screenPixel(int x, int y)
    {
        const auto p = client.readPixels(xid, x, y, 1, 1);
        return p.empty() ? 0xFFFFFFFF : p[0];
    }

    UIA::Application* app = nullptr;
    std::unique_ptr<StyleSheet> sheet;
    RecordingWindow* window = nullptr;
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

TEST_F(WidgetWindowTest, AWidgetsFocusRequestTakesTheKeyboardAndLosingItClearsTheFocus)
{
    auto keys = std::make_shared<KeyWidget>();
    window->getRootWidget()->addChild(keys, vt::symbol("keys"));
    client.takeFocus();
    settle();
    client.tap(testkit::keys::a);
    settle();
    EXPECT_TRUE(keys->keys.empty()) << "the keyboard is elsewhere";

    keys->setFocus();
    EXPECT_EQ(window->getFocusWidget(), keys.get());
    ASSERT_TRUE(testkit::pumpUntil([&] { return window->count(UIA::EventCode::FocusIn) > 0; }))
        << "the window asked for the keyboard";
    client.tap(testkit::keys::a);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !keys->keys.empty(); }));
    EXPECT_EQ(keys->keys, (std::vector<std::int32_t>{'A'}));

    client.takeFocus();
    ASSERT_TRUE(testkit::pumpUntil([&] { return window->getFocusWidget() == nullptr; }))
        << "the keyboard went: the focus widget is cleared";
}

TEST_F(WidgetWindowTest, ACaptureKeepsThePointerUntilItIsStoppedAndThePaneMovesThePointer)
{
    int x = 0, y = 0;
    ASSERT_TRUE(client.originOf(xid, x, y));
    Pane& pane = *window;
    client.movePointer(x + 300, y + 180);
    ASSERT_TRUE(testkit::pumpUntil([&] { return window->count(UIA::EventCode::MouseMove) > 0; }));
    pane.startRawCapture();
    window->heard.clear();
    client.movePointer(x + 400, y + 260);  // outside the window
    ASSERT_TRUE(testkit::pumpUntil([&] {
        return std::any_of(window->heard.begin(), window->heard.end(), [](const RecordingWindow::Heard& h) {
            return h.code == UIA::EventCode::MouseDrag && h.x == 400 && h.y == 260;
        });
    })) << "a captured window hears the pointer anywhere, in its own coordinates";
    EXPECT_EQ(window->count(UIA::EventCode::MouseMove), 0);

    pane.stopRawCapture();
    settle();
    window->heard.clear();
    client.movePointer(x + 420, y + 280);
    settle(300);
    EXPECT_TRUE(window->heard.empty()) << "released, the pointer outside is not the window's";
    // The pane puts the pointer back over the window itself.
    pane.setCursorPosition({x + 100, y + 150});
    ASSERT_TRUE(testkit::pumpUntil([&] {
        return std::any_of(window->heard.begin(), window->heard.end(), [](const RecordingWindow::Heard& h) {
            return h.code == UIA::EventCode::MouseMove && h.x == 100 && h.y == 150;
        });
    }));
    EXPECT_EQ(window->count(UIA::EventCode::MouseDrag), 0);
}

// A widget of this window drags a payload of the program's own onto a widget of another window,
// which takes it by its type.
TEST_F(WidgetWindowTest, AWidgetsDragDeliversItsPayloadToAWidgetOfAnotherWindow)
{
    std::vector<std::string> log;
    auto handle = std::make_shared<RecordingWidget>("handle", &log);
    handle->setManualPlacement(true);
    window->getRootWidget()->addChild(handle, vt::symbol("handle"));
    handle->setPosition({200, 20});
    handle->setSize(80, 60);

    auto* other = new WidgetWindow;
    other->setStyleSheet(sheet.get());
    auto otherRoot = std::make_shared<RecordingWidget>("otherRoot", &log);
    auto bin = std::make_shared<RecordingWidget>("bin", &log);
    bin->setManualPlacement(true);
    otherRoot->addChild(bin, vt::symbol("bin"));
    bin->setPosition({50, 50});
    bin->setSize(150, 100);
    other->setRootWidget(otherRoot, vt::symbol("root"));
    UIA::WindowCreationParams p;
    p.flags = UIA::WindowCreationParams::SizeGiven | UIA::WindowCreationParams::ClientSize |
              UIA::WindowCreationParams::PositionGiven;
    p.style = UIA::WindowCreationParams::FixedFrame | UIA::WindowCreationParams::DropTarget;
    p.rect = GP::Rect{500, 100, 800, 300};
    p.setTitle("drop window");
    ASSERT_TRUE(other->create(p));
    other->setAutoDelete(true);
    other->show(true);
    const testkit::XWindow otherXid = client.findWindow("drop window");
    ASSERT_TRUE(testkit::pumpUntil([&] { return otherXid != 0 && client.viewable(otherXid); }));

    struct Row : UIA::DragPayload {
        std::string name = "row 3";
    } row;
    row.typeId = UIA::getDragDropDelegate().typeIdForName("widget-window-test.row");
    struct Finish : UIA::EventTarget {
        bool handleEvent(std::int32_t code, void* data) override
        {
            if (code == UIA::EventCode::DragFinished)
                effects.push_back(static_cast<UIA::DragFinishedEventData*>(data)->effect);
            return true;
        }
        std::vector<std::int32_t> effects;
    } finish;
    std::atomic<bool> started{false}, ended{false};
    handle->setDragPermissionFunction([](std::int32_t button) { return button == UIA::MouseButton::Left; });
    handle->setDragStartFunction([&](const UIA::MouseEventData&) {
        started = true;
        // No source window: the payload may go to any window of the program.
        UIA::getDragDropDelegate().startInternalDragWithTarget(&finish, &row, 1 | 2, nullptr, nullptr);
        ended = true;
    });
    std::string offered, dropped;
    int leaves = 0;
    DropHandler take;
    take.dataType = row.typeId;
    take.accept = [&](UIA::DragEventData&, void* payload) {
        offered = static_cast<Row*>(static_cast<UIA::DragPayload*>(payload))->name;
        return true;
    };
    take.drop = [&](UIA::DragEventData& drop) {
        dropped = offered + " at " + std::to_string(drop.x) + "," + std::to_string(drop.y);
        return true;
    };
    take.leave = [&] { ++leaves; };
    bin->addTypedDropHandler(take);

    int x = 0, y = 0, ox = 0, oy = 0;
    ASSERT_TRUE(client.originOf(xid, x, y));
    ASSERT_TRUE(client.originOf(otherXid, ox, oy));
    std::atomic<bool> done{false};
    std::thread user([&] {
        testkit::Client hand(testkit::Xvfb::shared().name());
        hand.movePointer(x + 220, y + 40);
        hand.button(1, true);
        for (int i = 1; i <= 10 && !started; ++i) {
            hand.movePointer(x + 220 + 2 * i, y + 40 + i);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the drag holds the pointer
        for (const auto& [px, py] :
             {std::pair{ox + 60, oy + 60}, std::pair{ox + 100, oy + 90}, std::pair{ox + 110, oy + 95}}) {
            hand.movePointer(px, py);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        hand.button(1, false);
        done = true;
    });
    testkit::pumpUntil([&] { return done && ended; }, std::chrono::seconds(20));
    user.join();
    settle(100);

    ASSERT_TRUE(started) << "the press and the move became a drag";
    EXPECT_EQ(offered, "row 3") << "the typed handler got the payload";
    EXPECT_EQ(dropped, "row 3 at 60,45") << "dropped where the pointer was, relative to the widget";
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(finish.effects, (std::vector<std::int32_t>{1})) << "the first effect the source allows";
    EXPECT_EQ(window->getCaptureWidget(), nullptr);

    other->destroy();
    testkit::pumpUntil([&] { return !client.viewable(otherXid); }, std::chrono::seconds(2));
}

}  // namespace
}  // namespace VT::VWL::Test
