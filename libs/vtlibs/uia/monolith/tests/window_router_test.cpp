// Window messages as events, without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "common/WindowClasses.h"
#include "os/msg/Cursor.h"
#include "os/msg/Display.h"
#include "os/msg/Window.h"
#include "osimpl/WindowImplWin32.h"
#include "vt/gp/Path.h"
#include "vt/gp/Utf.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/Cursors.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/SingleInstance.h"
#include "vt/uia/Window.h"

using namespace VT::UIA;
namespace msg = os::msg;

namespace {

class TestModule : public AppModule {
public:
    bool initialize() override { return true; }
    void shutdown(bool) override {}
};
TestModule gModule;

class OpeningApp : public Application {
public:
    bool handleWindowEvent(std::int32_t code, void* data, StandaloneWindow* source) override
    {
        if (code == EventCode::OpenPath) {
            opened.push_back(static_cast<OpenPathEventData*>(data)->path->getFullPath());
            return true;
        }
        return Application::handleWindowEvent(code, data, source);
    }
    std::vector<std::string> opened;
};

class Recording : public StandaloneWindow {
public:
    ~Recording() override
    {
        *gone = true;
        destroy();
    }
    bool handleEvent(std::int32_t code, void* data) override
    {
        codes.push_back(code);
        if (code == EventCode::TextInput) {
            texts.push_back(static_cast<TextEventData*>(data)->text);
        }
        if (onEvent && onEvent(code, data)) {
            return true;
        }
        return StandaloneWindow::handleEvent(code, data);
    }
    std::vector<std::int32_t> codes;
    std::vector<std::string> texts;
    std::function<bool(std::int32_t, void*)> onEvent;
    bool* gone = &ownGone;
    bool ownGone = false;
};

class Router : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DETAIL::registerWindowClasses());
        DETAIL::buildKeyTables();
        app = new OpeningApp;
        ASSERT_TRUE(gModule.setApplication(app));
    }
    void TearDown() override
    {
        gModule.releaseApplication();
        DETAIL::unregisterWindowClasses();
    }
    static WindowCreationParams params()
    {
        WindowCreationParams p;
        p.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize;
        p.rect = VT::GP::Rect{0, 0, 100, 50};
        p.setTitle("router");
        return p;
    }
    OpeningApp* app = nullptr;
};

TEST_F(Router, CharacterUnitsBecomeTextWithSurrogatePairsJoined)
{
    Recording w;
    ASSERT_TRUE(w.create(params()));
    const msg::WindowHandle h = DETAIL::systemWindowOf(w);
    struct Case {
        std::vector<char16_t> units;
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{{u'a'}, {"a"}}, Case{{0xD83D, 0xDE00}, {"\xF0\x9F\x98\x80"}},
                          Case{{0xDE00}, {"\xEF\xBF\xBD"}},  // a lone second half
                          Case{{0xD83D, u'b'}, {"b"}},       // a first half without its second
                          Case{{u'\x1f'}, {}}}) {            // control characters type nothing
        w.texts.clear();
        for (char16_t u : c.units) {
            msg::sendMessage(h, msg::wm::character, u, 0);
        }
        EXPECT_EQ(w.texts, c.texts) << static_cast<int>(c.units[0]);
    }
}

TEST_F(Router, CloseRequestVetoKeepsTheWindowAndAWindowDestroyedInsideItsHandlerGoesAfterIt)
{
    auto* w = new Recording;
    bool gone = false;
    w->gone = &gone;
    w->setAutoDelete(true);
    ASSERT_TRUE(w->create(params()));
    const msg::WindowHandle h = DETAIL::systemWindowOf(*w);
    bool refuse = true;
    w->onEvent = [&](std::int32_t code, void* data) {
        if (code == EventCode::CloseRequest) {
            static_cast<AllowEventData*>(data)->allow = refuse ? 0 : 1;
            return true;
        }
        if (code == EventCode::Command) {
            w->destroy();  // from inside its own handler
            EXPECT_FALSE(gone);
            return true;
        }
        return false;
    };
    msg::sendMessage(h, msg::wm::close, 0, 0);
    EXPECT_TRUE(msg::isWindow(h));
    EXPECT_EQ(app->getMainWindow(), w);

    msg::sendMessage(h, msg::wm::command, 1234, 0);
    EXPECT_FALSE(msg::isWindow(h));
    EXPECT_TRUE(gone);  // deleted once the handler had returned
    // The destroyed main window is forgotten, and the application asked to quit.
    EXPECT_EQ(app->getMainWindow(), nullptr);
    EXPECT_TRUE(app->isQuitRequested());
}

TEST_F(Router, AWindowDestroyedWhileBeingCreatedFailsItsCreationAndIsLeftToItsCaller)
{
    for (const bool autoDelete : {false, true}) {
        auto* w = new Recording;
        bool gone = false;
        w->gone = &gone;
        w->setAutoDelete(autoDelete);
        w->onEvent = [&](std::int32_t code, void*) {
            if (code == EventCode::WindowCreated) {
                w->destroy();
            }
            return false;
        };
        EXPECT_FALSE(w->create(params())) << autoDelete;
        EXPECT_FALSE(gone) << autoDelete;
        EXPECT_EQ(w->getImpl(), nullptr) << autoDelete;
        EXPECT_NE(app->getMainWindow(), w) << autoDelete;
        delete w;
        EXPECT_TRUE(gone);
    }
}

// Goes, and is deleted by its own handler once its system window is gone, on the first event of a
// pointer that enters it.
class GoesOnEnter : public StandaloneWindow {
public:
    explicit GoesOnEnter(std::vector<std::int32_t>& seen) : seen_(seen) {}
    bool handleEvent(std::int32_t code, void* data) override
    {
        seen_.push_back(code);
        if (code == EventCode::MouseEnter) {
            destroy();
            if (!autoDeleting) {
                delete this;
            }
            return true;
        }
        return StandaloneWindow::handleEvent(code, data);
    }
    bool autoDeleting = false;

private:
    std::vector<std::int32_t>& seen_;
};

TEST_F(Router, AWindowGoneInsideAHandlerHearsNothingMoreOfTheMessageThatWasRunning)
{
    for (const bool autoDelete : {false, true}) {
        std::vector<std::int32_t> seen;
        auto* w = new GoesOnEnter(seen);
        w->autoDeleting = autoDelete;
        w->setAutoDelete(autoDelete);
        ASSERT_TRUE(w->create(params()));
        const msg::WindowHandle h = DETAIL::systemWindowOf(*w);
        seen.clear();
        // The first move enters the window; the move itself must not reach a window that is gone.
        msg::sendMessage(h, msg::wm::mouseMove, 0, msg::makePointParam(5, 5));
        EXPECT_FALSE(msg::isWindow(h));
        EXPECT_EQ(seen, (std::vector<std::int32_t>{EventCode::MouseEnter, EventCode::WindowDestroyed}))
            << autoDelete;
    }
}

std::vector<std::uint32_t> gChildMessages;
msg::LResult childProc(msg::WindowHandle window, std::uint32_t message, msg::WParam wParam,
                       msg::LParam lParam)
{
    gChildMessages.push_back(message);
    return msg::defWindowProc(window, message, wParam, lParam);
}

TEST_F(Router, OwnerDrawnItemMessagesReachTheChildTheyName)
{
    Recording w;
    ASSERT_TRUE(w.create(params()));
    const msg::WindowHandle h = DETAIL::systemWindowOf(w);
    msg::WindowClass cls;
    cls.name = "router test child";
    cls.proc = &childProc;
    ASSERT_NE(msg::registerClass(cls), 0);
    const msg::WindowHandle child = msg::createWindow(msg::CreateWindowArgs{
        .className = "router test child", .style = 0x40000000, .parent = h, .menu = 42});
    ASSERT_TRUE(child);
    gChildMessages.clear();
    for (std::uint32_t m : {msg::wm::drawItem, msg::wm::measureItem, msg::wm::deleteItem, msg::wm::vkeyToItem,
                            msg::wm::charToItem, msg::wm::compareItem}) {
        msg::sendMessage(h, m, 42, 0);
        msg::sendMessage(h, m, 43, 0);  // no such child
    }
    EXPECT_EQ(gChildMessages,
              (std::vector<std::uint32_t>{msg::wm::drawItem, msg::wm::measureItem, msg::wm::deleteItem,
                                          msg::wm::vkeyToItem, msg::wm::charToItem, msg::wm::compareItem}));
    msg::destroyWindow(child);
    msg::unregisterClass("router test child");
}

TEST_F(Router, TheStoredCursorOrElseTheClassCursorShowsOverTheClientArea)
{
    Recording w;
    ASSERT_TRUE(w.create(params()));
    const msg::WindowHandle h = DETAIL::systemWindowOf(w);
    const auto overClient = static_cast<msg::LParam>(msg::ht::client | (msg::wm::mouseMove << 16));
    const msg::CursorHandle hand = msg::loadCursor(msg::idc::hand), arrow = msg::loadCursor(msg::idc::arrow);
    msg::setCursor(hand);
    EXPECT_EQ(msg::sendMessage(h, msg::wm::setCursor, h.value(), overClient), 0);
    EXPECT_EQ(msg::currentCursor(), arrow);  // the class's
    w.setCursor(msg::loadCursor(msg::idc::ibeam));
    msg::setCursor(arrow);
    EXPECT_EQ(msg::sendMessage(h, msg::wm::setCursor, h.value(), overClient), 1);
    EXPECT_EQ(msg::currentCursor(), msg::loadCursor(msg::idc::ibeam));
}

TEST_F(Router, WindowServicesForPanesReachTheDisplay)
{
    Recording w;
    ASSERT_TRUE(w.create(params()));
    const msg::WindowHandle h = DETAIL::systemWindowOf(w);
    msg::display().createSurface(h, msg::SurfaceSpec{.title = "services", .client = {0, 0, 100, 50}});
    w.setFocus();
    EXPECT_EQ(msg::display().focus(), h);
    w.startRawCapture();
    EXPECT_EQ(msg::display().capture(), h);
    w.stopRawCapture();
    EXPECT_FALSE(msg::display().capture());

    DETAIL::loadCursorTable();
    EXPECT_EQ(getCursorOfKind(0), msg::loadCursor(msg::idc::arrow));
    EXPECT_FALSE(getCursorOfKind(12));  // no pointer shown
    EXPECT_EQ(getCursorOfKind(99), getCursorOfKind(0));

    // Without a platform object every service does nothing.
    Recording none;
    none.setFocus();
    none.startRawCapture();
    EXPECT_FALSE(msg::display().capture());
}

TEST_F(Router, SizeLimitsOnlyNarrowWhatTheDisplayAllows)
{
    Recording w;
    ASSERT_TRUE(w.create(params()));
    const msg::WindowHandle h = DETAIL::systemWindowOf(w);
    SizeLimitsEventData answer;
    bool answered = false;
    w.onEvent = [&](std::int32_t code, void* data) {
        if (code == EventCode::QuerySizeLimits && answered) {
            *static_cast<SizeLimitsEventData*>(data) = answer;
            return true;
        }
        return false;
    };
    struct Case {
        bool answered;
        SizeLimitsEventData limits;
        msg::Point minTrack, maxTrack;
    };
    const Case cases[] = {
        {false, {3, 200, 100, 400, 300}, {1, 1}, {1920, 1080}},
        {true, {3, 200, 100, 400, 300}, {200, 100}, {400, 300}},
        {true, {1, 200, 100, 400, 300}, {200, 100}, {1920, 1080}},
        {true, {2, 200, 100, 4000, 3000}, {1, 1}, {1920, 1080}},  // never wider than the display allows
        {true, {1, 0, 0, 0, 0}, {1, 1}, {1920, 1080}},            // never narrower either
    };
    for (const Case& c : cases) {
        answered = c.answered;
        answer = c.limits;
        msg::MinMaxInfo info{{}, {1920, 1080}, {0, 0}, {1, 1}, {1920, 1080}};
        msg::sendMessage(h, msg::wm::getMinMaxInfo, 0, reinterpret_cast<msg::LParam>(&info));
        EXPECT_EQ(info.minTrackSize, c.minTrack) << c.answered << c.limits.flags;
        EXPECT_EQ(info.maxTrackSize, c.maxTrack) << c.answered << c.limits.flags;
    }
}

TEST_F(Router, TheMarkerTakesOnlyForwardedPathsAndNeverMoreThanTheBlock)
{
    EXPECT_FALSE(forwardToRunningInstance("router test identity", 0));
    const msg::WindowHandle marker = DETAIL::instanceMarkerWindow();
    ASSERT_TRUE(marker);
    const std::string file = ::testing::TempDir() + "forwarded.txt";
    std::ofstream(file) << "x";
    const std::u16string path = VT::GP::toUtf16(file);
    // The path, then garbage that a block cut short must not include.
    std::u16string longer = path + u"-not-this";
    longer.push_back(u'\0');
    struct Case {
        std::uintptr_t id;
        std::uint32_t bytes;
        const char16_t* text;
        msg::LResult answer;
        bool opened;
    };
    for (const Case& c :
         {Case{10003, static_cast<std::uint32_t>((path.size() + 1) * 2), path.c_str(), 1, true},
          Case{10003, static_cast<std::uint32_t>(path.size() * 2), longer.c_str(), 1, true},
          Case{10004, static_cast<std::uint32_t>((path.size() + 1) * 2), path.c_str(), 0, false},
          Case{10003, 0, path.c_str(), 0, false}, Case{10003, 2, u"", 0, false},
          Case{10003, 20, u"/nonexistent", 0, false}}) {
        app->opened.clear();
        const msg::CopyData copy{c.id, c.bytes, c.text};
        EXPECT_EQ(msg::sendMessage(marker, msg::wm::copyData, 0, reinterpret_cast<msg::LParam>(&copy)),
                  c.answer)
            << c.id << " " << c.bytes;
        EXPECT_EQ(app->opened, c.opened ? std::vector<std::string>{file} : std::vector<std::string>{})
            << c.id << " " << c.bytes;
    }

    // The marker stays for the process; a later application object receives the paths.
    gModule.releaseApplication();
    app = new OpeningApp;
    ASSERT_TRUE(gModule.setApplication(app));
    const msg::CopyData copy{10003, static_cast<std::uint32_t>((path.size() + 1) * 2), path.c_str()};
    EXPECT_EQ(msg::sendMessage(marker, msg::wm::copyData, 0, reinterpret_cast<msg::LParam>(&copy)), 1);
    EXPECT_EQ(app->opened, std::vector<std::string>{file});
}

}  // namespace
