#pragma once
// Another XDND client on a thread of its own: a target window that records what it hears and
// answers as told, or a source that drags data onto a window of the display under test.
#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace os::x11::test {

class XdndPeer {
public:
    struct Heard {
        std::string message;  // "enter", "position", "leave", "drop"
        std::vector<std::string> types;
        int x = 0, y = 0;
        std::string action;
    };
    struct Finished {
        bool accepted = false;
        std::string action;
        std::vector<std::string> statusActions;  // of every status before the drop
    };

    explicit XdndPeer(const std::string& display);
    ~XdndPeer();
    XdndPeer(const XdndPeer&) = delete;
    XdndPeer& operator=(const XdndPeer&) = delete;

    // A mapped, XdndAware top-level window at (x, y); it grants `action` (empty: refuses) and, on a
    // drop, converts the selection to `convertTo` before it finishes.
    ::Window becomeTarget(int x, int y, int width, int height, const std::string& action,
                          const std::string& convertTo);
    std::vector<Heard> heard();
    std::string converted();

    // Drags `bytes` as `type` onto `window` (positions on the screen), asking for `action`, and drops.
    std::future<Finished> dragOnto(::Window window, std::vector<std::pair<int, int>> path,
                                   const std::string& type, std::string bytes, const std::string& action);

private:
    void run();
    void handle(XEvent& ev);
    Atom atom(const std::string& name) { return XInternAtom(dpy_, name.c_str(), False); }
    std::string name(Atom a);
    void send(::Window to, const char* type, long l0, long l1, long l2, long l3, long l4);

    ::Display* dpy_ = nullptr;
    ::Window window_ = 0;
    ::Window dragSource_ = 0;  // the source of the drag over our target
    ::Window source_ = 0;      // our own window as a source
    std::string grant_, convertTo_;
    std::mutex mutex_;
    std::vector<Heard> heard_;
    std::string converted_;
    std::string offeredType_, offeredBytes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::function<void()>> work_;
    bool answered_ = false;
    XEvent lastReply_{};
};

}  // namespace os::x11::test
