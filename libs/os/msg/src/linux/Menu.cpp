#include "os/msg/Menu.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Window.h"

namespace os::msg {
namespace {

struct Item {
    std::uint32_t flags = 0;
    std::uintptr_t id = 0;  // or the submenu's handle value
    std::string text;
};

struct Menus {
    std::mutex m;
    std::unordered_map<std::uintptr_t, std::vector<Item>> menus;
    std::unordered_map<std::uintptr_t, std::uintptr_t> bars;     // window to menu
    std::unordered_map<std::uintptr_t, std::uintptr_t> systems;  // window to its system menu
    std::uintptr_t next = 0x20000;
};

Menus& menus()
{
    static Menus* m = new Menus;  // never destroyed: windows may go during static destruction
    return *m;
}

std::vector<Item>* find(Menus& t, MenuHandle menu)
{
    auto it = t.menus.find(menu.value());
    if (it == t.menus.end()) {
        setLastError(error::invalidHandle);
        return nullptr;
    }
    return &it->second;
}

void destroyLocked(Menus& t, std::uintptr_t menu)
{
    auto it = t.menus.find(menu);
    if (it == t.menus.end()) {
        return;
    }
    const std::vector<Item> items = std::move(it->second);
    t.menus.erase(it);
    for (const Item& i : items) {
        if (i.flags & mf::popup) {
            destroyLocked(t, i.id);
        }
    }
}

Item* itemByCommand(Menus& t, std::uintptr_t menu, std::uint32_t id)
{
    auto it = t.menus.find(menu);
    if (it == t.menus.end()) {
        return nullptr;
    }
    for (Item& i : it->second) {
        if (i.flags & mf::popup) {
            if (Item* inner = itemByCommand(t, i.id, id)) {
                return inner;
            }
        } else if (!(i.flags & mf::separator) && i.id == id) {
            return &i;
        }
    }
    return nullptr;
}

Item* item(Menus& t, MenuHandle menu, std::uint32_t which, std::uint32_t byFlag)
{
    if (byFlag & mf::byPosition) {
        std::vector<Item>* items = find(t, menu);
        return items && which < items->size() ? &(*items)[which] : nullptr;
    }
    return itemByCommand(t, menu.value(), which);
}

}  // namespace

MenuHandle createMenu()
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    const std::uintptr_t h = t.next;
    t.next += 2;
    t.menus[h];
    return MenuHandle{h};
}

bool destroyMenu(MenuHandle menu)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    if (!find(t, menu)) {
        return false;
    }
    destroyLocked(t, menu.value());
    return true;
}

bool isMenu(MenuHandle menu)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    return t.menus.count(menu.value()) != 0;
}

bool appendMenu(MenuHandle menu, std::uint32_t flags, std::uintptr_t idOrMenu, std::string_view text)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    std::vector<Item>* items = find(t, menu);
    if (!items || ((flags & mf::popup) && t.menus.count(idOrMenu) == 0)) {
        setLastError(error::invalidHandle);
        return false;
    }
    items->push_back(Item{flags & ~mf::byPosition, idOrMenu, std::string(text)});
    return true;
}

int menuItemCount(MenuHandle menu)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    std::vector<Item>* items = find(t, menu);
    return items ? static_cast<int>(items->size()) : -1;
}

std::int32_t menuItemId(MenuHandle menu, int position)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    const Item* i =
        position >= 0 ? item(t, menu, static_cast<std::uint32_t>(position), mf::byPosition) : nullptr;
    if (!i || (i->flags & (mf::popup | mf::separator))) {
        return -1;
    }
    return static_cast<std::int32_t>(i->id);
}

std::uint32_t menuState(MenuHandle menu, std::uint32_t which, std::uint32_t byFlag)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    const Item* i = item(t, menu, which, byFlag);
    return i ? i->flags : noMenuItem;
}

MenuHandle subMenu(MenuHandle menu, int position)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    const Item* i =
        position >= 0 ? item(t, menu, static_cast<std::uint32_t>(position), mf::byPosition) : nullptr;
    return i && (i->flags & mf::popup) ? MenuHandle{i->id} : MenuHandle{};
}

std::string menuItemText(MenuHandle menu, int position)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    const Item* i =
        position >= 0 ? item(t, menu, static_cast<std::uint32_t>(position), mf::byPosition) : nullptr;
    return i ? i->text : std::string();
}

std::uint32_t enableMenuItem(MenuHandle menu, std::uint32_t which, std::uint32_t flags)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    Item* i = item(t, menu, which, flags & mf::byPosition);
    if (!i) {
        return noMenuItem;
    }
    const std::uint32_t previous = i->flags & (mf::grayed | mf::disabled);
    i->flags = (i->flags & ~(mf::grayed | mf::disabled)) | (flags & (mf::grayed | mf::disabled));
    return previous;
}

bool setMenu(WindowHandle window, MenuHandle menu)
{
    if (!isWindow(window)) {
        setLastError(error::invalidWindowHandle);
        return false;
    }
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    if (menu) {
        t.bars[window.value()] = menu.value();
    } else {
        t.bars.erase(window.value());
    }
    return true;
}

MenuHandle windowMenu(WindowHandle window)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    auto it = t.bars.find(window.value());
    return it == t.bars.end() || t.menus.count(it->second) == 0 ? MenuHandle{} : MenuHandle{it->second};
}

MenuHandle systemMenu(WindowHandle window)
{
    if (!isWindow(window)) {
        return {};
    }
    {
        Menus& t = menus();
        std::lock_guard<std::mutex> g(t.m);
        if (auto it = t.systems.find(window.value()); it != t.systems.end()) {
            return MenuHandle{it->second};
        }
    }
    const MenuHandle m = createMenu();
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    t.systems[window.value()] = m.value();
    return m;
}

namespace detail {
// The window's menus go with it: its system menu is destroyed, its menu bar only forgotten.
void releaseWindowMenus(WindowHandle window)
{
    Menus& t = menus();
    std::lock_guard<std::mutex> g(t.m);
    t.bars.erase(window.value());
    if (auto it = t.systems.find(window.value()); it != t.systems.end()) {
        destroyLocked(t, it->second);
        t.systems.erase(it);
    }
}
}  // namespace detail

}  // namespace os::msg
