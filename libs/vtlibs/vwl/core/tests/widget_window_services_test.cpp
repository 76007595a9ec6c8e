// The widget window's services without a desktop: the clipboard, the pointer and its cursors, the
// file dialogs, and the tree's ticks run by the framework's timers on virtual time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <tuple>

#include "os/core/Clock.h"
#include "os/dialog/FileChooser.h"
#include "os/msg/Clipboard.h"
#include "os/msg/Cursor.h"
#include "os/msg/Display.h"
#include "os/msg/Loop.h"
#include "support/WidgetFixtures.h"
#include "vt/gp/SystemInfo.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/ClipBoardFormat.h"
#include "vt/uia/Clipboard.h"
#include "vt/uia/Init.h"
#include "vt/vwl/Canvas.h"
#include "vt/vwl/Init.h"
#include "vt/vwl/Window.h"

namespace VT::VWL::Test {
namespace {

using os::dialog::ChooserKind;
using os::dialog::FileChooserAnswer;
using os::dialog::FileChooserRequest;
using os::dialog::Outcome;
namespace idc = os::msg::idc;

class TestModule : public UIA::AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
TestModule testModule;  // the program's first module: its main one

using WidgetWindow = Window<UIA::StandaloneWindow>;

// A recording widget that fills itself with the colour of its tick count.
class TickingWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    void paint(PaintContext& context) override
    {
        const Size size = getSize();
        context.canvas.fillRect(GP::Rect{0, 0, size.width, size.height}, colours[ticks % 3]);
    }
    static constexpr std::uint32_t colours[3] = {0xFF102030, 0xFF40A040, 0xFFE0E000};
};

// A widget that shows the hand cursor while the pointer is over it.
class LinkWidget : public RecordingWidget {
public:
    using RecordingWidget::RecordingWidget;
    void handleWidgetEvent(std::int32_t id, void* data) override
    {
        RecordingWidget::handleWidgetEvent(id, data);
        if (id == WidgetEvent::PointerEntered)
            getPane()->setCursorKind(2);
        else if (id == WidgetEvent::PointerLeft)
            getPane()->resetCursor();
    }
};

// No desktop: the process's own clipboard, cursor and pointer, the scripted file chooser, and time
// that moves only as the message loop waits.
class WindowServices : public LibraryTest {
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        os::dialog::setFileChooser(&os::dialog::headlessFileChooser());
        os::dialog::clearHeadlessRequests();
        ASSERT_TRUE(UIA::initUIA(UIA::apiVersion, UIA::buildVersion));
        ASSERT_FALSE(os::msg::display().isReal());
        LibraryTest::SetUp();
        app = new UIA::Application;
        ASSERT_TRUE(testModule.setApplication(app));
        sheet = std::make_unique<StyleSheet>(getManagerContainer());
    }
    void TearDown() override
    {
        if (window)
            window->destroy();
        window = nullptr;
        testModule.releaseApplication();
        sheet.reset();
        LibraryTest::TearDown();
        UIA::shutdownUIA();
        os::dialog::setFileChooser(nullptr);
        os::msg::setCursor(os::msg::CursorHandle{});
    }

    // A widget window of 200 x 100 around `root`, left to delete itself when it goes.
    void open(const std::shared_ptr<Widget>& root)
    {
        window = new WidgetWindow;
        window->setStyleSheet(sheet.get());
        window->setRootWidget(root, vt::symbol("root"));
        UIA::WindowCreationParams p;
        p.flags = UIA::WindowCreationParams::SizeGiven | UIA::WindowCreationParams::ClientSize |
                  UIA::WindowCreationParams::PositionGiven;
        p.rect = GP::Rect{100, 100, 300, 200};
        p.setTitle("services");
        ASSERT_TRUE(window->create(p));
        window->setAutoDelete(true);
    }
    static std::uint32_t cursorShown() { return os::msg::cursorId(os::msg::currentCursor()); }

    os::VirtualClock clock;
    os::ScopedClock clockScope{clock};
    UIA::Application* app = nullptr;
    std::unique_ptr<StyleSheet> sheet;
    WidgetWindow* window = nullptr;
    std::vector<std::string> log;
};

TEST_F(WindowServices, WithoutAWindowOnlyTheClipboardAndThePointerAnswer)
{
    WindowingPane pane;
    os::msg::setCursor(os::msg::loadCursor(idc::cross));
    pane.setCursorKind(2);
    pane.setCursor(os::msg::loadCursor(idc::wait).value());
    pane.resetCursor();
    pane.startRawCapture();
    pane.focusChanged();
    EXPECT_EQ(cursorShown(), idc::cross) << "no window: the cursor stays";
    EXPECT_FALSE(os::msg::display().capture());
    EXPECT_FALSE(os::msg::display().focus());

    pane.setCursorPosition({321, 123});
    EXPECT_EQ(os::msg::display().pointer(), (os::msg::Point{321, 123}));

    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x9C\x93 \xF0\x9F\x99\x82";
    pane.setClipboardText(text);
    EXPECT_EQ(pane.getClipboardText(), text);
    UIA::TextClipBoardFormat read;
    ASSERT_TRUE(UIA::readClipboard(read)) << "what another reader of the clipboard finds";
    EXPECT_EQ(read.getText(), text);

    // A clipboard that holds no text, and an empty one, read as no text.
    UIA::FileListClipBoardFormat files({GP::Path("/tmp/a.txt")});
    UIA::writeClipboard(files);
    EXPECT_EQ(pane.getClipboardText(), "");
    os::msg::clipboard().set(nullptr);
    EXPECT_EQ(pane.getClipboardText(), "");
}

TEST_F(WindowServices, CursorKindsComeFromTheFrameworksTableAndFollowTheHoveredWidget)
{
    auto root = std::make_shared<RecordingWidget>("root", &log);
    auto link = std::make_shared<LinkWidget>("link", &log);
    root->addChild(link, vt::symbol("link"));
    link->setManualPlacement(true);
    link->setPosition({50, 20});
    link->setSize(40, 20);
    open(root);

    struct Case {
        std::int32_t kind;
        std::uint32_t shown;  // 0: the pointer is hidden
    };
    const Case cases[] = {{0, idc::arrow}, {1, idc::cross},   {2, idc::hand},   {3, idc::ibeam},
                          {4, idc::no},    {5, idc::sizeAll}, {9, idc::sizeWe}, {11, idc::wait},
                          {12, 0},         {13, idc::hand},   {16, idc::arrow}, {17, idc::arrow},
                          {-1, idc::arrow}};
    Pane& pane = *window;
    for (const Case& c : cases) {
        os::msg::setCursor(os::msg::loadCursor(idc::upArrow));
        pane.setCursorKind(c.kind);
        EXPECT_EQ(cursorShown(), c.shown) << "kind " << c.kind;
    }
    pane.resetCursor();
    EXPECT_EQ(cursorShown(), idc::arrow);

    // The widget under the pointer shows the hand while the pointer is over it.
    std::vector<std::uint32_t> shown;
    for (GP::Point p : {GP::Point{10, 10}, GP::Point{60, 30}, GP::Point{70, 31}, GP::Point{120, 80}}) {
        UIA::MouseEventData move{p.x, p.y, 0, 0, 0};
        window->sendEvent(UIA::EventCode::MouseMove, &move);
        shown.push_back(cursorShown());
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{idc::arrow, idc::hand, idc::hand, idc::arrow}));
    EXPECT_EQ(joined(log),
              "root:1004 root:1002 root:1005 link:1004 link:1002 link:1002 link:1005 root:1004 root:1002");
}

TEST_F(WindowServices, FileDialogsAskTheDesktopAndCompleteOnlyWhenConfirmed)
{
    const std::string folder = ::testing::TempDir() + "dialog-start";
    std::filesystem::create_directories(folder);
    WindowingPane pane;  // dialogs need no window
    struct Case {
        const char* what;
        std::int32_t kind;
        std::string initial;
        FileChooserAnswer answer;
        ChooserKind asked;
        std::string initialFolder;
        std::string initialFile;
        std::string completed;  // empty: not called
    };
    const Case cases[] = {
        {"open, confirmed",
         Pane::dialogOpen,
         "/srv/firmware/update.bin",
         {Outcome::confirmed, "/srv/firmware/other.bin", 0, {}},
         ChooserKind::open,
         "/srv/firmware/",
         "/srv/firmware/update.bin",
         "/srv/firmware/other.bin"},
        {"save, cancelled",
         Pane::dialogSave,
         "/srv/out/",
         {Outcome::cancelled, {}, -1, {}},
         ChooserKind::save,
         "/srv/out/",
         "",
         ""},
        {"folder, confirmed",
         Pane::dialogChooseFolder,
         "/srv/images/",
         {Outcome::confirmed, "/srv/images/new", -1, {}},
         ChooserKind::folder,
         "/srv/images",
         "",
         "/srv/images/new/"},
        {"a folder named without its slash is where an open dialog starts",
         Pane::dialogOpen,
         folder,
         {Outcome::confirmed, folder + "/x.bin", -1, {}},
         ChooserKind::open,
         folder + "/",
         "",
         folder + "/x.bin"},
        {"no dialog could be shown",
         Pane::dialogOpen,
         "",
         {Outcome::unavailable, {}, -1, "no portal"},
         ChooserKind::open,
         "",
         "",
         ""},
    };
    for (const Case& c : cases) {
        os::dialog::clearHeadlessRequests();
        os::dialog::setHeadlessAnswer(c.answer);
        std::vector<std::string> completions;
        auto held = std::make_shared<int>(0);
        pane.showFileDialog(c.kind, "Pick one", c.initial,
                            [&completions, held](const std::string& path) { completions.push_back(path); });
        EXPECT_EQ(held.use_count(), 1) << c.what << ": the completion is gone afterwards";
        const auto requests = os::dialog::headlessRequests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        const FileChooserRequest& r = requests[0];
        EXPECT_EQ(r.kind, c.asked) << c.what;
        EXPECT_EQ(r.title, "Pick one") << c.what;
        EXPECT_FALSE(r.owner) << c.what;
        if (!c.initial.empty()) {
            EXPECT_EQ(r.initialFolder, c.initialFolder) << c.what;
            EXPECT_EQ(r.initialFile, c.initialFile) << c.what;
        }
        EXPECT_EQ(completions,
                  c.completed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.completed})
            << c.what;
    }

    // A confirmed choice without a completion is the caller's error; an unknown kind asks nothing.
    os::dialog::setHeadlessAnswer({Outcome::confirmed, "/srv/a.bin", -1, {}});
    EXPECT_THROW(pane.showFileDialog(Pane::dialogOpen, "", "", nullptr), std::bad_function_call);
    os::dialog::clearHeadlessRequests();
    bool called = false;
    pane.showFileDialog(3, "", "", [&](const std::string&) { called = true; });
    EXPECT_TRUE(os::dialog::headlessRequests().empty());
    EXPECT_FALSE(called);
}

// The window's timer is the framework's: its ticks come every 40 ms of the process clock, count
// down the widgets' requests, and paint what the ticks changed; with nothing left to do it stops.
TEST_F(WindowServices, TicksRunOnTheFrameworksTimersOnVirtualTime)
{
    auto root = std::make_shared<TickingWidget>("root", &log);
    std::vector<std::uint64_t> at;
    std::vector<std::uint32_t> seenBefore;  // the canvas when each tick begins
    root->onTickDo = [&] {
        at.push_back(GP::ticksToMilliseconds(GP::getTicks()));
        seenBefore.push_back(*window->getCanvas().getBuffer().pixelAt(5, 5));
        root->invalidate();
        if (root->ticks == 1)
            root->scheduleTick(2);
        else
            os::msg::postQuitMessage(0);
    };
    root->scheduleTick(3);  // waits in the widget until the tree reaches the window's pane
    const std::uint64_t created = GP::ticksToMilliseconds(GP::getTicks());
    open(root);
    ASSERT_TRUE(window->isTicking());
    EXPECT_EQ(*window->getCanvas().getBuffer().pixelAt(5, 5), TickingWidget::colours[0]);

    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(at, (std::vector<std::uint64_t>{created + 120, created + 200}));
    EXPECT_EQ(seenBefore, (std::vector<std::uint32_t>{TickingWidget::colours[0], TickingWidget::colours[1]}));
    EXPECT_EQ(*window->getCanvas().getBuffer().pixelAt(5, 5), TickingWidget::colours[2])
        << "the last tick's change is painted by that tick";
    EXPECT_FALSE(window->isTicking()) << "nothing left to do: the timer stopped";
    EXPECT_EQ(root->ticks, 2);
}

// A drag over the tree goes to the widget under the pointer and then up its ancestors, each asked with
// the position relative to itself; the other drag events are left to the drag-and-drop machinery.
TEST_F(WindowServices, ADragClimbsFromTheWidgetUnderThePointerWithItsOwnCoordinates)
{
    WindowingPane pane;  // drags need no window
    pane.setStyleSheet(sheet.get());
    pane.setSize(200, 100);
    auto root = std::make_shared<RecordingWidget>("root", &log);
    auto box = std::make_shared<RecordingWidget>("box", &log);
    auto inner = std::make_shared<RecordingWidget>("inner", &log);
    for (auto& [parent, child, rect] : {std::tuple{root, box, GP::Rect{30, 20, 130, 80}},
                                        std::tuple{box, inner, GP::Rect{10, 10, 30, 30}}}) {
        child->setManualPlacement(true);
        parent->addChild(child, vt::symbol("c"));
        child->setPosition({rect.left, rect.top});
        child->setSize(rect.width(), rect.height());
    }
    pane.setRootWidget(root, vt::symbol("root"));
    GP::Region region;
    pane.paint(region);

    std::vector<std::string> asked;
    auto handler = [&](const char* name, bool takes) {
        DropHandler h;
        h.accept = [&asked, name, takes](UIA::DragEventData& drag, void*) {
            asked.push_back(std::string(name) + "@" + std::to_string(drag.x) + "," + std::to_string(drag.y));
            return takes;
        };
        return h;
    };
    inner->addDropHandler(handler("inner", false));
    box->addDropHandler(handler("box", true));

    UIA::DragEventData drag;
    drag.x = 45;
    drag.y = 35;
    EXPECT_TRUE(pane.handleEvent(UIA::EventCode::DragOver, &drag));
    EXPECT_EQ(asked, (std::vector<std::string>{"inner@5,5", "box@15,15"}));
    EXPECT_EQ(drag.x, 45) << "the record is the machinery's again";
    EXPECT_EQ(drag.y, 35);
    EXPECT_EQ(pane.getLastPointerPosition(), (GP::Point{45, 35}));

    asked.clear();
    drag.x = 5;
    drag.y = 5;
    EXPECT_FALSE(pane.handleEvent(UIA::EventCode::DragOver, &drag)) << "nobody over the root takes it";
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(pane.handleEvent(UIA::EventCode::Drop, &drag));
    EXPECT_FALSE(pane.handleEvent(UIA::EventCode::DragLeave, &drag));

    // Losing the pointer capture forgets the hover and the capture.
    UIA::MouseEventData press{45, 35, 0, UIA::MouseButton::Left, UIA::MouseAction::Press};
    pane.handleEvent(UIA::EventCode::MouseButton, &press);
    ASSERT_EQ(pane.getCaptureWidget(), inner.get());
    ASSERT_EQ(pane.getHoverWidget(), inner.get());
    EXPECT_TRUE(pane.handleEvent(UIA::EventCode::CaptureLost, nullptr));
    EXPECT_EQ(pane.getCaptureWidget(), nullptr);
    EXPECT_EQ(pane.getHoverWidget(), nullptr);
}

// The handle of a headless window: the one that takes the pointer capture.
os::msg::WindowHandle systemWindowOf(UIA::WindowBase& window)
{
    window.startRawCapture();
    const os::msg::WindowHandle handle = os::msg::display().capture();
    window.stopRawCapture();
    return handle;
}

// A resize renders the whole pane at the new size at once, and a new scale paints again what its new
// canvas lost.
TEST_F(WindowServices, AResizeOrANewScaleRendersTheWholeTreeAgain)
{
    auto root = std::make_shared<TickingWidget>("root", &log);
    open(root);
    const UIA::Picture& canvas = window->getCanvas().getBuffer();
    ASSERT_EQ(canvas.getWidth(), 200);
    const os::msg::WindowHandle handle = systemWindowOf(*window);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(os::msg::display().setClientOnScreen(handle, os::msg::Rect{0, 0, 300, 150}, false, true));
    UIA::SizeStateEventData restored{0};
    window->handleEvent(UIA::EventCode::Resized, &restored);
    EXPECT_EQ(window->getWidth(), 300);
    EXPECT_EQ(root->getSize(), (Widget::Size{300, 150}));
    ASSERT_EQ(canvas.getWidth(), 300);
    ASSERT_EQ(canvas.getHeight(), 150);
    EXPECT_EQ(*canvas.pixelAt(299, 149), TickingWidget::colours[0]) << "drawn before the next paint";

    // The new scale clears the canvas; the next tick draws the whole tree into it.
    root->onTickDo = [] { os::msg::postQuitMessage(0); };
    root->scheduleTick(1);
    UIA::ScaleEventData doubled{2.0f};
    window->handleEvent(UIA::EventCode::DpiChanged, &doubled);
    ASSERT_EQ(canvas.getWidth(), 600);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(window->getScale(), 2.0f);
    EXPECT_EQ(*canvas.pixelAt(599, 299), TickingWidget::colours[1]);
    EXPECT_EQ(*canvas.pixelAt(0, 0), TickingWidget::colours[1]);
}

// A tick that changes nothing draws nothing: the canvas keeps what it holds.
TEST_F(WindowServices, ATickWithNothingDirtyRendersNothing)
{
    auto root = std::make_shared<TickingWidget>("root", &log);
    root->onTickDo = [] { os::msg::postQuitMessage(0); };
    open(root);
    window->getCanvas().getBuffer().fill(0xFF123456);
    root->scheduleTick(1);
    EXPECT_EQ(app->run(), 0);
    EXPECT_EQ(root->ticks, 1);
    EXPECT_EQ(*window->getCanvas().getBuffer().pixelAt(5, 5), 0xFF123456u);
}

// The tick timer goes with the system window, and work that arrives afterwards starts no other.
TEST_F(WindowServices, DestroyingTheWindowStopsItsTimerForGood)
{
    struct Seen {
        bool afterDestroy = true;
        bool afterWork = true;
    } seen;
    class ReactingWindow : public WidgetWindow {
    public:
        explicit ReactingWindow(Seen& seen) : m_seen(seen) {}
        bool handleEvent(std::int32_t code, void* data) override
        {
            const bool answer = WidgetWindow::handleEvent(code, data);
            if (code == UIA::EventCode::WindowDestroyed) {
                m_seen.afterDestroy = isTicking();
                getRootWidget()->invalidate();  // work for a window that is going
                m_seen.afterWork = isTicking();
            }
            return answer;
        }

    private:
        Seen& m_seen;
    };
    auto root = std::make_shared<RecordingWidget>("root", &log);
    auto* reacting = new ReactingWindow(seen);
    reacting->setStyleSheet(sheet.get());
    reacting->setRootWidget(root, vt::symbol("root"));
    UIA::WindowCreationParams p;
    p.flags = UIA::WindowCreationParams::SizeGiven | UIA::WindowCreationParams::ClientSize;
    p.rect = GP::Rect{0, 0, 100, 50};
    ASSERT_TRUE(reacting->create(p));
    reacting->setAutoDelete(true);
    root->scheduleTick(5);
    ASSERT_TRUE(reacting->isTicking());
    ASSERT_EQ(reacting->dirtyWord().load(), 0u);
    reacting->destroy();
    EXPECT_FALSE(seen.afterDestroy);
    EXPECT_FALSE(seen.afterWork);
}

}  // namespace
}  // namespace VT::VWL::Test
