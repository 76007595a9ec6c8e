#pragma once
// Drives the real updater program on an X server as a user would: starts it with a simulated
// device, finds its window, clicks through XTest, reads the window back with XGetImage and tells
// its pages apart by pixel probes at the wizard's geometry. Used by the end-to-end tests, the
// run command's walk-through without a desktop and the program's benchmark.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/x11/testing/Xvfb.h"

namespace vtdrive {

using std::chrono::milliseconds;

// The window's client area and the places on it.
namespace geometry {
inline constexpr int width = 627;
inline constexpr int height = 335;
struct Point {
    int x, y;
};
// The button panel fills from the right: the action button, then the quit button to its left; a page
// without the action button has the quit button at the right.
inline constexpr Point rightButton{546, 296};
inline constexpr Point leftButton{434, 296};
inline constexpr Point aboutButton{593, 28};
inline constexpr Point overlay{313, 167};
}  // namespace geometry

// The updater as a child process; it is killed with the object when it still runs.
class Program {
public:
    // `display` becomes DISPLAY; an empty scenario leaves VT_SIMULATED_DEVICE unset.
    Program(const std::string& path, const std::string& display, const std::string& scenario,
            const std::vector<std::string>& args = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // The exit code once the program ended within `timeout` (128 + signal when a signal ended it).
    std::optional<int> waitExit(milliseconds timeout);
    bool running();
    // What the program wrote on standard error and standard output so far.
    std::string output() const;

private:
    int pid_ = -1;
    std::optional<int> exitCode_;
    std::string outputPath_;
};

enum class Page { unknown, connect, upToDate, updateAvailable, updating, dfuFailed, success, error, about };
const char* toString(Page page);

// 0x00RRGGBB pixels of the client area, rows top-down.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool empty() const { return pixels.empty(); }
};
// Writes the shot as an RGB PNG.
bool savePng(const Shot& shot, const std::string& path);
// The page the shot shows, by its probes; unknown while it shows none of them.
Page recognise(const Shot& shot);

class Session {
public:
    explicit Session(const std::string& display);

    bool connected() const { return static_cast<bool>(client_); }
    // Waits for the window titled `title` to be viewable; false on time-out.
    bool awaitWindow(const std::string& title = "HPQ7G3 Updater", milliseconds timeout = milliseconds(20000));
    os::x11::testkit::XWindow window() const { return window_; }
    os::x11::testkit::Client& client() { return client_; }

    // A left click at a point of the client area.
    void click(geometry::Point at);
    // Two clicks at once, as a double click.
    void doubleClick(geometry::Point at);
    void movePointer(geometry::Point at);
    Shot shoot();
    // Waits until the window shows `page` (checking every 20 ms); the last shot in `last`.
    bool awaitPage(Page page, milliseconds timeout, Shot* last = nullptr);
    // Waits until the window is gone.
    bool awaitWindowGone(milliseconds timeout);
    // What a window manager sends for the close button.
    void requestClose();

private:
    os::x11::testkit::Client client_;
    os::x11::testkit::XWindow window_ = 0;
    int originX_ = 0;
    int originY_ = 0;
};

// The colour channels of a pixel.
inline int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }
// Whether some pixel of the rectangle is dark (text): every channel below `limit`.
bool anyDark(const Shot& shot, int x0, int y0, int x1, int y1, int limit = 110);

}  // namespace vtdrive
