#include "os/msg/Display.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "QueueState.h"
#include "os/msg/Window.h"

namespace os::msg {
namespace {

// A US keyboard, as the scan codes of a PC keyboard name its keys: what each gives unshifted.
struct KeyEntry {
    std::uint32_t vk;
    std::uint32_t scan;
    char16_t text;
};
constexpr KeyEntry kUsKeys[] = {
    {'1', 0x02, u'1'},           {'2', 0x03, u'2'},           {'3', 0x04, u'3'},
    {'4', 0x05, u'4'},           {'5', 0x06, u'5'},           {'6', 0x07, u'6'},
    {'7', 0x08, u'7'},           {'8', 0x09, u'8'},           {'9', 0x0A, u'9'},
    {'0', 0x0B, u'0'},           {vk::oemMinus, 0x0C, u'-'},  {vk::oemPlus, 0x0D, u'='},
    {vk::back, 0x0E, u'\b'},     {vk::tab, 0x0F, u'\t'},      {'Q', 0x10, u'q'},
    {'W', 0x11, u'w'},           {'E', 0x12, u'e'},           {'R', 0x13, u'r'},
    {'T', 0x14, u't'},           {'Y', 0x15, u'y'},           {'U', 0x16, u'u'},
    {'I', 0x17, u'i'},           {'O', 0x18, u'o'},           {'P', 0x19, u'p'},
    {vk::oem4, 0x1A, u'['},      {vk::oem6, 0x1B, u']'},      {vk::enter, 0x1C, u'\r'},
    {'A', 0x1E, u'a'},           {'S', 0x1F, u's'},           {'D', 0x20, u'd'},
    {'F', 0x21, u'f'},           {'G', 0x22, u'g'},           {'H', 0x23, u'h'},
    {'J', 0x24, u'j'},           {'K', 0x25, u'k'},           {'L', 0x26, u'l'},
    {vk::oem1, 0x27, u';'},      {vk::oem7, 0x28, u'\''},     {vk::oem3, 0x29, u'`'},
    {vk::oem5, 0x2B, u'\\'},     {'Z', 0x2C, u'z'},           {'X', 0x2D, u'x'},
    {'C', 0x2E, u'c'},           {'V', 0x2F, u'v'},           {'B', 0x30, u'b'},
    {'N', 0x31, u'n'},           {'M', 0x32, u'm'},           {vk::oemComma, 0x33, u','},
    {vk::oemPeriod, 0x34, u'.'}, {vk::oem2, 0x35, u'/'},      {vk::multiply, 0x37, u'*'},
    {vk::space, 0x39, u' '},     {vk::escape, 0x01, u'\x1b'}, {vk::subtract, 0x4A, u'-'},
    {vk::add, 0x4E, u'+'},       {vk::decimal, 0x53, u'.'},   {vk::divide, 0x135, u'/'},
};

struct Surface {
    SurfaceSpec spec;
    Rect client;
    SurfaceState state;
    Rect normal;
    bool fullScreen = false;
    WindowHandle parent;
};

class HeadlessDisplay final : public Display {
public:
    bool isReal() const override { return false; }

    bool createSurface(WindowHandle window, const SurfaceSpec& spec) override
    {
        if (!isWindow(window)) {
            return false;
        }
        std::lock_guard<std::mutex> g(m_);
        Rect client = spec.client;
        if (!spec.positionGiven) {
            client = Rect{0, 0, client.right - client.left, client.bottom - client.top};
        }
        surfaces_[window] = Surface{spec, client, {}, client, false, {}};
        return true;
    }
    void destroySurface(WindowHandle window) override
    {
        std::lock_guard<std::mutex> g(m_);
        surfaces_.erase(window);
        if (focus_ == window) {
            focus_ = {};
        }
        if (capture_ == window) {
            capture_ = {};
        }
    }
    bool hasSurface(WindowHandle window) override { return find(window) != nullptr; }
    bool setTitle(WindowHandle window, std::string_view title) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        if (s) {
            s->spec.title = std::string(title);
        }
        return s != nullptr;
    }
    bool setIcons(WindowHandle window, std::span<const IconImage>) override { return hasSurface(window); }
    bool show(WindowHandle window, Show how) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        if (!s) {
            return false;
        }
        switch (how) {
        case Show::hide:
            s->state.visible = false;
            break;
        case Show::showNoActivate:
        case Show::show:
            s->state.visible = true;
            break;
        case Show::minimize:
            s->state = {true, true, false};
            break;
        case Show::maximize:
            s->state = {true, false, true};
            break;
        case Show::restore:
            s->state = {true, false, false};
            break;
        }
        if (how == Show::show || how == Show::restore || how == Show::maximize) {
            focus_ = window;
        }
        return true;
    }
    SurfaceState state(WindowHandle window) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        return s ? s->state : SurfaceState{};
    }
    bool raise(WindowHandle window, bool activate) override
    {
        std::lock_guard<std::mutex> g(m_);
        if (!findLocked(window)) {
            return false;
        }
        if (activate) {
            focus_ = window;
        }
        return true;
    }
    bool setFocus(WindowHandle window) override { return raise(window, true); }
    WindowHandle focus() override
    {
        std::lock_guard<std::mutex> g(m_);
        return focus_;
    }
    bool clientOnScreen(WindowHandle window, Rect& out) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        if (s) {
            out = s->client;
        }
        return s != nullptr;
    }
    bool setClientOnScreen(WindowHandle window, const Rect& client, bool move, bool resize) override
    {
        Rect now;
        {
            std::lock_guard<std::mutex> g(m_);
            Surface* s = findLocked(window);
            if (!s) {
                return false;
            }
            const int w = resize ? client.right - client.left : s->client.right - s->client.left;
            const int h = resize ? client.bottom - client.top : s->client.bottom - s->client.top;
            const int x = move ? client.left : s->client.left;
            const int y = move ? client.top : s->client.top;
            s->client = Rect{x, y, x + w, y + h};
            if (!s->state.maximized && !s->state.minimized && !s->fullScreen) {
                s->normal = s->client;
            }
            now = s->client;
        }
        if (resize) {
            setClientSize(window, now.right - now.left, now.bottom - now.top);
        }
        return true;
    }
    FrameExtents frameExtents(WindowHandle, bool) override { return {}; }
    bool normalClient(WindowHandle window, Rect& out) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        if (s) {
            out = s->normal;
        }
        return s != nullptr;
    }
    bool setNormalClient(WindowHandle window, const Rect& client) override
    {
        bool normal = false;
        {
            std::lock_guard<std::mutex> g(m_);
            Surface* s = findLocked(window);
            if (!s) {
                return false;
            }
            s->normal = client;
            normal = !s->state.maximized && !s->state.minimized && !s->fullScreen;
        }
        return !normal || setClientOnScreen(window, client, true, true);
    }
    bool setFullScreen(WindowHandle window, bool on, const Rect& monitor) override
    {
        {
            std::lock_guard<std::mutex> g(m_);
            Surface* s = findLocked(window);
            if (!s) {
                return false;
            }
            s->fullScreen = on;
        }
        return !on || setClientOnScreen(window, monitor, true, true);
    }
    bool setParent(WindowHandle window, WindowHandle parent) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        if (s) {
            s->parent = parent;
        }
        return s != nullptr;
    }
    int windowsAbove(WindowHandle window) override { return hasSurface(window) ? 0 : -1; }

    bool setCapture(WindowHandle window) override
    {
        WindowHandle previous;
        {
            std::lock_guard<std::mutex> g(m_);
            if (!isWindow(window)) {
                return false;
            }
            previous = capture_;
            capture_ = window;
        }
        if (previous && previous != window) {
            sendMessage(previous, wm::captureChanged, 0, static_cast<LParam>(window.value()));
        }
        return true;
    }
    bool releaseCapture() override
    {
        WindowHandle previous;
        {
            std::lock_guard<std::mutex> g(m_);
            previous = capture_;
            capture_ = {};
        }
        if (previous) {
            sendMessage(previous, wm::captureChanged, 0, 0);
        }
        return true;
    }
    WindowHandle capture() override
    {
        std::lock_guard<std::mutex> g(m_);
        return capture_;
    }
    void setCursor(WindowHandle, PointerShape) override {}
    Point pointer() override { return detail::pointerPosition(); }
    bool setPointer(Point screen) override
    {
        detail::setPointerPosition(screen);
        return true;
    }

    bool blit(WindowHandle window, const PixelView&, const Rect&, Point) override
    {
        return hasSurface(window);
    }
    bool stretchBlit(WindowHandle window, const PixelView&, const Rect&, const Rect&) override
    {
        return hasSurface(window);
    }
    bool updateLayered(WindowHandle window, const PixelView&) override
    {
        std::lock_guard<std::mutex> g(m_);
        Surface* s = findLocked(window);
        return s && s->spec.layered;
    }

    std::vector<Monitor> monitors() override
    {
        std::lock_guard<std::mutex> g(m_);
        return monitors_;
    }
    Rect screen() override { return Rect{0, 0, 1920, 1080}; }
    Rect workArea() override { return screen(); }

    bool keyDown(std::uint32_t) override { return false; }
    bool keyToggled(std::uint32_t) override { return false; }
    int keyText(std::uint32_t virtualKey, std::uint32_t scanCode, char16_t* out, int capacity) override
    {
        for (const KeyEntry& k : kUsKeys) {
            if (k.vk == virtualKey && (scanCode == 0 || (k.scan & 0xFF) == (scanCode & 0xFF))) {
                if (capacity < 1) {
                    return 0;
                }
                out[0] = k.text;
                return 1;
            }
        }
        return 0;
    }
    std::uint32_t scanCodeOf(std::uint32_t virtualKey) override
    {
        for (const KeyEntry& k : kUsKeys) {
            if (k.vk == virtualKey) {
                return k.scan & 0xFF;
            }
        }
        return 0;
    }

    bool createInstanceMarker(std::string_view, WindowHandle receiver) override { return isWindow(receiver); }
    std::optional<DesktopWindow> findInstanceMarker(std::string_view) override { return std::nullopt; }
    LResult sendCopyData(const DesktopWindow&, std::uintptr_t, std::span<const std::byte>) override
    {
        return 0;
    }
    std::vector<DesktopWindow> desktopWindows() override { return {}; }
    bool bringToFront(const DesktopWindow&, bool) override { return false; }

    void setMonitors(std::vector<Monitor> monitors)
    {
        std::lock_guard<std::mutex> g(m_);
        monitors_ = std::move(monitors);
    }

private:
    Surface* findLocked(WindowHandle window)
    {
        auto it = surfaces_.find(window);
        return it == surfaces_.end() ? nullptr : &it->second;
    }
    Surface* find(WindowHandle window)
    {
        std::lock_guard<std::mutex> g(m_);
        return findLocked(window);
    }

    std::mutex m_;
    std::unordered_map<WindowHandle, Surface> surfaces_;
    WindowHandle focus_;
    WindowHandle capture_;
    std::vector<Monitor> monitors_{Monitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}}};
};

// Never destroyed: windows may go, and tell the display, during static destruction.
HeadlessDisplay& headless()
{
    static HeadlessDisplay* d = new HeadlessDisplay;
    return *d;
}

std::atomic<Display*> gDisplay{nullptr};

}  // namespace

bool Display::normalClient(WindowHandle window, Rect& out) { return clientOnScreen(window, out); }
bool Display::setNormalClient(WindowHandle window, const Rect& client)
{
    return setClientOnScreen(window, client, true, true);
}
bool Display::setFullScreen(WindowHandle, bool, const Rect&) { return false; }
bool Display::setParent(WindowHandle, WindowHandle) { return false; }
int Display::windowsAbove(WindowHandle) { return -1; }

Display& display()
{
    Display* d = gDisplay.load(std::memory_order_acquire);
    return d ? *d : headless();
}

Display* setDisplay(Display* d) { return gDisplay.exchange(d, std::memory_order_acq_rel); }

Display& headlessDisplay() { return headless(); }

void setHeadlessMonitors(std::vector<Monitor> monitors) { headless().setMonitors(std::move(monitors)); }

}  // namespace os::msg
