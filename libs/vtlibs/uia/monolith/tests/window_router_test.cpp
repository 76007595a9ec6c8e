// Window messages as events, without a display.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "common/WindowClasses.h"
#include "linux/WindowImplWin32.h"
#include "os/msg/Display.h"
#include "os/msg/Window.h"
#include "vt/gp/Path.h"
#include "vt/gp/Utf.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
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
}

}  // namespace
