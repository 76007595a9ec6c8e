#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "QueueState.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/msg/Display.h"

namespace os::msg {
namespace detail {
namespace {

struct ClassEntry {
    WindowClass registration;
    std::uint16_t atom = 0;
};

struct Table {
    std::mutex m;
    std::map<std::uint16_t, ClassEntry> classes;            // by atom
    std::unordered_map<std::string, std::uint16_t> byName;  // lower-case name to atom
    std::uint16_t nextAtom = 0xC000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<WindowRecord>> windows;
    std::uintptr_t nextHandle = 0x10000;
};

// Never destroyed: threads may end, and release their windows, after static destruction began.
Table& table()
{
    static Table* t = new Table;
    return *t;
}

std::string lowerName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Under the table mutex.
ClassEntry* findClass(Table& t, std::string_view name, std::uint16_t atom)
{
    if (!name.empty()) {
        auto n = t.byName.find(lowerName(name));
        if (n == t.byName.end())
            return nullptr;
        atom = n->second;
    }
    auto c = t.classes.find(atom);
    return c == t.classes.end() ? nullptr : &c->second;
}

bool unregisterClassEntry(std::string_view name, std::uint16_t atom)
{
    Table& t = table();
    std::lock_guard<std::mutex> g(t.m);
    ClassEntry* c = (name.empty() && atom == 0) ? nullptr : findClass(t, name, atom);
    if (!c) {
        setLastError(error::classDoesNotExist);
        return false;
    }
    for (const auto& [id, w] : t.windows) {
        if (w->classAtom == c->atom) {
            setLastError(error::classHasWindows);
            return false;
        }
    }
    const std::uint16_t gone = c->atom;
    t.byName.erase(lowerName(c->registration.name));
    t.classes.erase(gone);
    return true;
}

// The record of a window the calling thread owns, or null with lastError() set.
std::shared_ptr<WindowRecord> ownWindow(WindowHandle window)
{
    auto record = findWindow(window);
    if (!record) {
        setLastError(error::invalidWindowHandle);
        return nullptr;
    }
    if (record->ownerThread != currentThreadId()) {
        setLastError(error::accessDenied);
        return nullptr;
    }
    return record;
}

}  // namespace

std::shared_ptr<WindowRecord> findWindow(WindowHandle window)
{
    if (!window) {
        return nullptr;
    }
    Table& t = table();
    std::lock_guard<std::mutex> g(t.m);
    auto it = t.windows.find(window.value());
    return it == t.windows.end() ? nullptr : it->second;
}

LResult callProc(const std::shared_ptr<WindowRecord>& record, std::uint32_t message, WParam wParam,
                 LParam lParam)
{
    const WindowProc proc = record->proc;
    return proc ? proc(record->handle, message, wParam, lParam)
                : defWindowProc(record->handle, message, wParam, lParam);
}

void releaseWindow(const std::shared_ptr<WindowRecord>& record)
{
    // The surface goes first, so no input for the window is queued after its messages are dropped.
    display().destroySurface(record->handle);
    releaseWindowMenus(record->handle);
    {
        Table& t = table();
        std::lock_guard<std::mutex> g(t.m);
        t.windows.erase(record->handle.value());
    }
    ThreadQueue& q = *record->owner;
    std::erase(q.windows, record);
    std::erase_if(q.timers, [&](const Timer& timer) { return timer.window == record->handle; });
    std::lock_guard<std::mutex> g(q.m);
    auto forWindow = [&](const Message& m) { return m.window == record->handle; };
    std::erase_if(q.posted, forWindow);
    std::erase_if(q.input, forWindow);
    record->update.clear();
    record->erase = false;
}

}  // namespace detail

using detail::findWindow;

std::uint16_t registerClass(const WindowClass& windowClass)
{
    if (windowClass.name.empty() || !windowClass.proc) {
        setLastError(error::invalidParameter);
        return 0;
    }
    auto& t = detail::table();
    std::lock_guard<std::mutex> g(t.m);
    if (detail::findClass(t, windowClass.name, 0)) {
        setLastError(error::classAlreadyExists);
        return 0;
    }
    // Atoms live in 0xC000..0xFFFF; a freed one may be handed out again. With every atom taken the
    // registration fails rather than searching for ever.
    constexpr std::size_t kAtoms = 0x10000 - 0xC000;
    if (t.classes.size() >= kAtoms) {
        setLastError(error::notEnoughMemory);
        return 0;
    }
    std::uint16_t atom = t.nextAtom;
    while (t.classes.count(atom) != 0) {
        atom = atom == 0xFFFF ? 0xC000 : static_cast<std::uint16_t>(atom + 1);
    }
    t.nextAtom = atom == 0xFFFF ? 0xC000 : static_cast<std::uint16_t>(atom + 1);
    t.classes.emplace(atom, detail::ClassEntry{windowClass, atom});
    t.byName.emplace(detail::lowerName(windowClass.name), atom);
    return atom;
}

bool classInfo(std::string_view name, WindowClass& out)
{
    auto& t = detail::table();
    std::lock_guard<std::mutex> g(t.m);
    const detail::ClassEntry* c = name.empty() ? nullptr : detail::findClass(t, name, 0);
    if (!c) {
        setLastError(error::classDoesNotExist);
        return false;
    }
    out = c->registration;
    return true;
}

bool unregisterClass(std::string_view name)
{
    return !name.empty() ? detail::unregisterClassEntry(name, 0)
                         : (setLastError(error::classDoesNotExist), false);
}

bool unregisterClass(std::uint16_t atom) { return detail::unregisterClassEntry({}, atom); }

WindowHandle createWindow(const CreateWindowArgs& args)
{
    auto queue = detail::currentQueue();
    auto record = std::make_shared<detail::WindowRecord>();
    {
        auto& t = detail::table();
        std::lock_guard<std::mutex> g(t.m);
        const detail::ClassEntry* c = (args.className.empty() && args.classAtom == 0)
                                          ? nullptr
                                          : detail::findClass(t, args.className, args.classAtom);
        if (!c) {
            setLastError(error::classDoesNotExist);
            return {};
        }
        if (args.parent && args.parent != messageOnlyParent) {
            auto it = t.windows.find(args.parent.value());
            if (it == t.windows.end()) {
                setLastError(error::invalidWindowHandle);
                return {};
            }
            // Children are destroyed with their parent, on the parent's thread.
            if (it->second->ownerThread != queue->threadId) {
                setLastError(error::accessDenied);
                return {};
            }
        }
        record->handle = WindowHandle{t.nextHandle};
        t.nextHandle += 2;
        record->owner = queue;
        record->ownerThread = queue->threadId;
        record->classAtom = c->atom;
        record->className = c->registration.name;
        record->proc = c->registration.proc;
        record->style = args.style;
        record->exStyle = args.exStyle;
        record->parent = args.parent;
        record->menu = args.menu;
        record->instance = args.instance;
        record->title = std::string(args.title);
        record->client = Rect{0, 0, std::max(0, args.width), std::max(0, args.height)};
        t.windows.emplace(record->handle.value(), record);
    }
    queue->windows.push_back(record);

    const WindowHandle handle = record->handle;
    const LParam create = reinterpret_cast<LParam>(&args);
    if (detail::callProc(record, wm::ncCreate, 0, create) == 0) {
        if (findWindow(handle)) {
            record->destroying = true;
            detail::callProc(record, wm::ncDestroy, 0, 0);
            detail::releaseWindow(record);
        }
        return {};
    }
    if (!findWindow(handle)) {
        return {};
    }
    if (detail::callProc(record, wm::create, 0, create) == -1) {
        destroyWindow(handle);
        return {};
    }
    return findWindow(handle) ? handle : WindowHandle{};
}

bool destroyWindow(WindowHandle window)
{
    auto record = detail::ownWindow(window);
    if (!record) {
        return false;
    }
    if (record->destroying) {
        return true;
    }
    record->destroying = true;
    detail::callProc(record, wm::destroy, 0, 0);
    std::vector<WindowHandle> children;
    for (const auto& w : record->owner->windows) {
        if (w->parent == window) {
            children.push_back(w->handle);
        }
    }
    for (WindowHandle child : children) {
        destroyWindow(child);
    }
    detail::callProc(record, wm::ncDestroy, 0, 0);
    detail::releaseWindow(record);
    return true;
}

bool isWindow(WindowHandle window) { return findWindow(window) != nullptr; }

LResult defWindowProc(WindowHandle window, std::uint32_t message, WParam, LParam lParam)
{
    switch (message) {
    case wm::setCursor: {
        // Over the client area the class's cursor shows, when the class has one.
        WindowClass cls;
        if (lowWord(static_cast<std::uintptr_t>(lParam)) == ht::client &&
            classInfo(windowClassName(window), cls) && cls.cursor) {
            setCursor(cls.cursor);
        }
        return 0;
    }
    case wm::ncCreate:
    case wm::deviceChange:
    case wm::queryEndSession:
        return 1;
    case wm::close:
        destroyWindow(window);
        return 0;
    case wm::paint:
        validateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

LResult sendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam)
{
    auto record = findWindow(window);
    if (!record) {
        setLastError(error::invalidWindowHandle);
        return 0;
    }
    if (record->ownerThread == currentThreadId()) {
        return detail::callProc(record, message, wParam, lParam);
    }

    auto self = detail::currentQueue();
    auto call = std::make_shared<detail::SentCall>();
    call->window = window;
    call->message = message;
    call->wParam = wParam;
    call->lParam = lParam;
    call->sender = self;
    detail::ThreadQueue& target = *record->owner;
    {
        std::lock_guard<std::mutex> g(target.m);
        if (target.closed) {
            setLastError(error::invalidWindowHandle);
            return 0;
        }
        target.sent.push_back(call);
        target.markLocked();
    }
    target.notify();

    Clock& clock = Clock::current();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(self->m);
            clock.waitUntil(lock, self->cv, Clock::TimePoint::max(),
                            [&] { return call->done || !self->sent.empty(); });
            if (call->done) {
                if (call->failed) {
                    setLastError(error::invalidWindowHandle);
                }
                return call->result;
            }
        }
        // The other thread may be sending to us while we wait for it.
        self->serveSent();
    }
}

namespace {
thread_local std::uint32_t tDispatchedKeyState = 0;
}

std::uint32_t dispatchedKeyState() { return tDispatchedKeyState; }

LResult dispatchMessage(const Message& message)
{
    if (message.keyState & ks::valid) {
        tDispatchedKeyState = message.keyState;
    }
    if (message.message == wm::timer && message.lParam != 0) {
        // Only a live timer of this thread names the procedure: a posted look-alike calls nothing.
        const auto proc = reinterpret_cast<TimerProc>(message.lParam);
        if (detail::timerExists(*detail::currentQueue(), message.window, message.wParam, proc)) {
            proc(message.window, wm::timer, message.wParam, detail::tickNow());
        }
        return 0;
    }
    auto record = findWindow(message.window);
    if (!record || record->ownerThread != currentThreadId()) {
        return 0;
    }
    return detail::callProc(record, message.message, message.wParam, message.lParam);
}

std::intptr_t windowUserData(WindowHandle window)
{
    auto record = findWindow(window);
    return record ? record->userData.load() : 0;
}

std::intptr_t setWindowUserData(WindowHandle window, std::intptr_t value)
{
    auto record = findWindow(window);
    if (!record) {
        setLastError(error::invalidWindowHandle);
        return 0;
    }
    return record->userData.exchange(value);
}

WindowProc windowProc(WindowHandle window)
{
    auto record = detail::ownWindow(window);
    return record ? record->proc : nullptr;
}

WindowProc setWindowProc(WindowHandle window, WindowProc proc)
{
    auto record = detail::ownWindow(window);
    if (!record || !proc) {
        if (record) {
            setLastError(error::invalidParameter);
        }
        return nullptr;
    }
    return std::exchange(record->proc, proc);
}

std::string windowTitle(WindowHandle window)
{
    auto record = findWindow(window);
    if (!record) {
        return {};
    }
    std::lock_guard<std::mutex> g(detail::table().m);
    return record->title;
}

bool setWindowTitle(WindowHandle window, std::string_view title)
{
    auto record = findWindow(window);
    if (!record) {
        setLastError(error::invalidWindowHandle);
        return false;
    }
    std::lock_guard<std::mutex> g(detail::table().m);
    record->title = std::string(title);
    return true;
}

std::string windowClassName(WindowHandle window)
{
    auto record = findWindow(window);
    return record ? record->className : std::string();
}

std::uint32_t windowStyle(WindowHandle window)
{
    auto record = findWindow(window);
    return record ? record->style : 0;
}

WindowHandle parentWindow(WindowHandle window)
{
    auto record = findWindow(window);
    return record ? record->parent : WindowHandle{};
}

WindowHandle setParent(WindowHandle window, WindowHandle parent)
{
    auto record = detail::ownWindow(window);
    auto to = parent ? detail::ownWindow(parent) : nullptr;
    bool cycle = parent == window;
    for (auto up = to; up && !cycle; up = up->parent ? detail::ownWindow(up->parent) : nullptr) {
        cycle = up->handle == window;
    }
    if (!record || (parent && !to) || cycle) {
        if (cycle) {
            setLastError(error::invalidParameter);
        }
        return {};
    }
    const WindowHandle previous = record->parent;
    record->parent = parent;
    display().setParent(window, parent);
    return previous;
}

WindowHandle childWindow(WindowHandle parent, std::uintptr_t id)
{
    if (!parent) {
        return {};
    }
    auto& t = detail::table();
    std::lock_guard<std::mutex> g(t.m);
    for (const auto& [value, w] : t.windows) {
        if (w->parent == parent && w->menu == id) {
            return w->handle;
        }
    }
    return {};
}

std::uint32_t windowThreadId(WindowHandle window)
{
    auto record = findWindow(window);
    return record ? record->ownerThread : 0;
}

}  // namespace os::msg
