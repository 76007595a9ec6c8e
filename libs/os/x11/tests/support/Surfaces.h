#pragma once
// A display on the test program's Xvfb and windows with surfaces that record their messages.
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "linux/X11Display.h"
#include "os/msg/Display.h"
#include "os/msg/Window.h"
#include "os/x11/testing/Xvfb.h"

namespace os::x11::test {

struct Got {
    std::uint32_t message = 0;
    msg::WParam wParam = 0;
    msg::LParam lParam = 0;
};

class RecordingWindow {
public:
    using Handler =
        std::function<std::optional<msg::LResult>(RecordingWindow&, std::uint32_t, msg::WParam, msg::LParam)>;

    // Of a class with double clicks unless `doubleClicks` is false.
    RecordingWindow(X11Display& display, msg::SurfaceSpec spec, Handler handler = {},
                    bool doubleClicks = true);
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    msg::WindowHandle handle() const { return handle_; }
    X11Display& display() const { return display_; }
    ::Window xid() const;
    const std::vector<Got>& got() const { return got_; }
    std::vector<Got> only(std::uint32_t message) const;
    // Messages of the pointer and keyboard ranges, in order.
    std::vector<Got> input() const;
    int count(std::uint32_t message) const;
    void clear() { got_.clear(); }
    void record(const Got& g) { got_.push_back(g); }

    Handler handler;

private:
    X11Display& display_;
    msg::WindowHandle handle_;
    std::vector<Got> got_;
};

// A connection of the display under test to the shared Xvfb of this program.
std::unique_ptr<X11Display> openDisplay(const std::string& name = {});

// Shows the window and pumps until the server reports it viewable and its first paint ran.
bool showAndWait(RecordingWindow& window, testkit::Client& client);

}  // namespace os::x11::test
