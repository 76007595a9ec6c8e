// Menus and the system-menu items, without a display.
#include <gtest/gtest.h>

#include "common/WindowClasses.h"
#include "linux/WindowImplWin32.h"
#include "os/msg/Display.h"
#include "os/msg/Menu.h"
#include "os/msg/Window.h"
#include "vt/uia/AppModule.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/Menu.h"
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

class MenuWindow : public StandaloneWindow {
public:
    ~MenuWindow() override { destroy(); }
    bool handleEvent(std::int32_t code, void* data) override
    {
        if (code == EventCode::MenuPopup) {
            ++popups;
            return wholeMenu;
        }
        if (code == EventCode::MenuItemUpdate) {
            items.push_back(static_cast<MenuItemEventData*>(data)->item);
            return handleItems;
        }
        if (code == EventCode::QueryPreferredSize) {
            *static_cast<SizeEventData*>(data) = SizeEventData{300, 200};
            return true;
        }
        if (code == EventCode::Command) {
            commands.push_back(static_cast<CommandEventData*>(data)->command);
            return true;
        }
        return StandaloneWindow::handleEvent(code, data);
    }
    bool wholeMenu = false;
    bool handleItems = false;
    int popups = 0;
    std::vector<std::int32_t> items;
    std::vector<std::int32_t> commands;
};

class Menus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DETAIL::registerWindowClasses());
        app = new Application;
        ASSERT_TRUE(gModule.setApplication(app));
    }
    void TearDown() override
    {
        gModule.releaseApplication();
        DETAIL::unregisterWindowClasses();
    }
    std::unique_ptr<MenuWindow> open(std::uint32_t style)
    {
        auto w = std::make_unique<MenuWindow>();
        WindowCreationParams p;
        p.flags = WindowCreationParams::SizeGiven | WindowCreationParams::ClientSize;
        p.style = style;
        p.rect = VT::GP::Rect{0, 0, 120, 80};
        EXPECT_TRUE(w->create(p));
        return w;
    }
    Application* app = nullptr;
};

TEST_F(Menus, SystemMenuItemsAreAppendedInOrderAndAnsweredByTheWindow)
{
    auto w = open(WindowCreationParams::ZoomWindowItem | WindowCreationParams::ShowToolbarItem);
    const msg::WindowHandle h = DETAIL::systemWindowOf(*w);
    const msg::MenuHandle system = msg::systemMenu(h);
    ASSERT_EQ(msg::menuItemCount(system), 3);
    EXPECT_TRUE(msg::menuState(system, 0, msg::mf::byPosition) & msg::mf::separator);
    EXPECT_EQ(msg::menuItemText(system, 1), "Show &Toolbar");
    EXPECT_EQ(msg::menuItemId(system, 1), 30311);
    EXPECT_EQ(msg::menuItemText(system, 2), "&Zoom Window");
    EXPECT_EQ(msg::menuItemId(system, 2), 30301);

    // Zoom on a normal window: its preferred client size; the tool-bar item: a command to the window.
    EXPECT_EQ(msg::sendMessage(h, msg::wm::sysCommand, 30301, 0), 0);
    EXPECT_EQ(w->getSize(true), (VT::GP::Point{300, 200}));
    EXPECT_EQ(msg::sendMessage(h, msg::wm::sysCommand, 30311, 0), 0);
    EXPECT_EQ(w->commands, std::vector<std::int32_t>{30311});
    // On a maximised window the zoom does nothing: not even to the place it returns to.
    msg::display().show(h, msg::Show::maximize);
    w->getImpl()->setSize(VT::GP::Point{150, 100}, true);
    msg::sendMessage(h, msg::wm::sysCommand, 30301, 0);
    VT::GP::Rect normal;
    w->getImpl()->getNormalFrame(normal, true);
    EXPECT_EQ((VT::GP::Point{normal.right - normal.left, normal.bottom - normal.top}),
              (VT::GP::Point{150, 100}));
}

TEST_F(Menus, OpeningAMenuAsksTheApplicationItemByItemAndGraysTheZoomItemWhenMaximised)
{
    auto w = open(WindowCreationParams::ZoomWindowItem);
    const msg::WindowHandle h = DETAIL::systemWindowOf(*w);
    const msg::MenuHandle system = msg::systemMenu(h);
    msg::appendMenu(system, 0, 7, "Seven");
    const auto wp = static_cast<msg::WParam>(system.value());

    w->wholeMenu = true;
    msg::sendMessage(h, msg::wm::initMenuPopup, wp, 0);
    EXPECT_EQ(w->popups, 1);
    EXPECT_TRUE(w->items.empty());  // the whole menu was handled: no item is asked for

    w->wholeMenu = false;
    msg::display().show(h, msg::Show::maximize);
    msg::sendMessage(h, msg::wm::initMenuPopup, wp, 0);
    EXPECT_EQ(w->items, (std::vector<std::int32_t>{30301, 7}));
    EXPECT_TRUE(msg::menuState(system, 30301, msg::mf::byCommand) & msg::mf::grayed);
    msg::display().show(h, msg::Show::restore);
    msg::sendMessage(h, msg::wm::initMenuPopup, wp, 0);
    EXPECT_FALSE(msg::menuState(system, 30301, msg::mf::byCommand) & msg::mf::grayed);
}

TEST_F(Menus, AFirstMenuBarKeepsTheClientSizeAndAReplacedOneIsDestroyed)
{
    const msg::MenuHandle first = msg::createMenu();
    msg::appendMenu(first, 0, 1, "One");
    app->getMenuBar().setHandle(first);
    auto w = open(0);  // installs the application's menu bar
    const msg::WindowHandle h = DETAIL::systemWindowOf(*w);
    EXPECT_EQ(msg::windowMenu(h), first);
    EXPECT_EQ(w->getSize(true), (VT::GP::Point{120, 80}));
    HMenu second(msg::createMenu());
    w->getImpl()->setMenuBar(&second);
    EXPECT_FALSE(msg::isMenu(first));
    EXPECT_EQ(msg::windowMenu(h), second.getHandle());
    app->getMenuBar().setHandle({});
}

TEST(Menu, FindSearchesSubmenusDepthFirstAndSkipsSeparators)
{
    const msg::MenuHandle top = msg::createMenu();
    const msg::MenuHandle sub = msg::createMenu();
    msg::appendMenu(sub, 0, 11, "Eleven");
    msg::appendMenu(sub, 0, 12, "Twelve");
    msg::appendMenu(top, 0, 1, "One");
    msg::appendMenu(top, msg::mf::separator, 0, {});
    msg::appendMenu(top, msg::mf::popup, sub.value(), "Sub");
    msg::appendMenu(top, 0, 12, "Also twelve");
    HMenu found;
    int position = -1;
    ASSERT_TRUE(HMenu(top).find(12, found, position));
    EXPECT_EQ(found.getHandle(), sub);
    EXPECT_EQ(position, 1);
    ASSERT_TRUE(HMenu(top).find(1, found, position));
    EXPECT_EQ(found.getHandle(), top);
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(HMenu(top).find(99, found, position));
    EXPECT_TRUE(msg::destroyMenu(top));
    EXPECT_FALSE(msg::isMenu(sub));  // submenus go with their menu
}

}  // namespace
