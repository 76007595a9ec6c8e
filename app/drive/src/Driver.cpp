#include "vt/drive/Driver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "vt/assets/Png.h"

namespace vtdrive {

Program::Program(const std::string& path, const std::string& display, const std::string& scenario,
                 const std::vector<std::string>& args)
{
    char name[] = "/tmp/vt-updater-output-XXXXXX";
    const int out = ::mkstemp(name);
    if (out < 0) {
        return;
    }
    outputPath_ = name;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The program goes when its driver goes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("DISPLAY", display.c_str(), 1);
        if (scenario.empty()) {
            ::unsetenv("VT_SIMULATED_DEVICE");
        } else {
            ::setenv("VT_SIMULATED_DEVICE", scenario.c_str(), 1);
        }
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(out);
    pid_ = pid;
}

Program::~Program()
{
    if (pid_ > 0 && !exitCode_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (!outputPath_.empty()) {
        ::unlink(outputPath_.c_str());
    }
}

std::optional<int> Program::waitExit(milliseconds timeout)
{
    if (exitCode_ || pid_ <= 0) {
        return exitCode_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
}

bool Program::running() { return pid_ > 0 && !waitExit(milliseconds(0)); }

std::string Program::output() const
{
    std::ifstream in(outputPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* toString(Page page)
{
    switch (page) {
    case Page::connect:
        return "connect";
    case Page::upToDate:
        return "up-to-date";
    case Page::updateAvailable:
        return "update-available";
    case Page::updating:
        return "updating";
    case Page::dfuFailed:
        return "dfu-failed";
    case Page::success:
        return "success";
    case Page::error:
        return "error";
    case Page::about:
        return "about";
    case Page::unknown:
        break;
    }
    return "unknown";
}

bool savePng(const Shot& shot, const std::string& path)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(shot.pixels.size() * 3);
    for (std::uint32_t p : shot.pixels) {
        rgb.push_back(static_cast<std::uint8_t>(red(p)));
        rgb.push_back(static_cast<std::uint8_t>(green(p)));
        rgb.push_back(static_cast<std::uint8_t>(blue(p)));
    }
    return assets::writeFile(path, assets::encodePng(shot.width, shot.height, 3, rgb));
}

bool anyDark(const Shot& shot, int x0, int y0, int x1, int y1, int limit)
{
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = shot.at(x, y);
            if (red(p) < limit && green(p) < limit && blue(p) < limit) {
                return true;
            }
        }
    }
    return false;
}

namespace {

enum class Look { none, error, ok, notice };

// The information panel's background frame, read just inside its top edge.
Look infoLook(const Shot& s)
{
    const std::uint32_t p = s.at(300, 189);
    const int r = red(p), g = green(p), b = blue(p);
    if (r > g + 6 && r > b + 6) {
        return Look::error;
    }
    if (g > r + 6 && g > b + 2) {
        return Look::ok;
    }
    if (b > r + 6) {
        return Look::notice;
    }
    return Look::none;
}

// A button of the button panel is there when its rim crosses the top of the panel: the body panel
// behind it is much lighter.
bool buttonShown(const Shot& s, geometry::Point centre)
{
    for (int y = 279; y <= 283; ++y) {
        const std::uint32_t p = s.at(centre.x - 40, y);
        if (red(p) < 215 || green(p) < 215 || blue(p) < 215) {
            return true;
        }
    }
    return false;
}

}  // namespace

Page recognise(const Shot& s)
{
    if (s.width != geometry::width || s.height != geometry::height) {
        return Page::unknown;
    }
    // The overlay darkens the wizard's light grey background at its corner.
    const std::uint32_t corner = s.at(3, 3);
    if (red(corner) < 160 && green(corner) < 160 && blue(corner) < 160) {
        return Page::about;
    }
    const bool right = buttonShown(s, geometry::rightButton);
    const bool left = buttonShown(s, geometry::leftButton);
    const Look look = infoLook(s);
    // The installed-version field: white when neutral, reddish when an update is offered.
    const std::uint32_t installed = s.at(42, 121);
    const bool installedFail = red(installed) > green(installed) + 10;
    switch (look) {
    case Look::notice:
        if (!right && !left) {
            return Page::updating;
        }
        if (right && left) {
            return installedFail ? Page::updateAvailable : Page::connect;
        }
        return Page::unknown;
    case Look::ok:
        if (!right || left) {
            return Page::unknown;
        }
        // FINISH is wider than QUIT: its first letters reach further left.
        return anyDark(s, geometry::rightButton.x - 26, 289, geometry::rightButton.x - 17, 304)
                   ? Page::success
                   : Page::upToDate;
    case Look::error:
        if (!right) {
            return Page::unknown;
        }
        return left ? Page::dfuFailed : Page::error;
    case Look::none:
        break;
    }
    return Page::unknown;
}

Session::Session(const std::string& display) : client_(display) {}

bool Session::awaitWindow(const std::string& title, milliseconds timeout)
{
    return os::x11::testkit::waitUntil(
        [&] {
            window_ = client_.findWindow(title);
            return window_ != 0 && client_.viewable(window_) && client_.originOf(window_, originX_, originY_);
        },
        timeout);
}

void Session::click(geometry::Point at) { client_.click(originX_ + at.x, originY_ + at.y); }

void Session::doubleClick(geometry::Point at)
{
    client_.movePointer(originX_ + at.x, originY_ + at.y);
    for (int i = 0; i < 2; ++i) {
        client_.button(1, true);
        client_.button(1, false);
    }
}

void Session::movePointer(geometry::Point at) { client_.movePointer(originX_ + at.x, originY_ + at.y); }

Shot Session::shoot()
{
    Shot s;
    s.pixels = client_.readPixels(window_, 0, 0, geometry::width, geometry::height);
    if (!s.pixels.empty()) {
        s.width = geometry::width;
        s.height = geometry::height;
    }
    return s;
}

bool Session::awaitPage(Page page, milliseconds timeout, Shot* last)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Shot s = shoot();
        const bool seen = recognise(s) == page;
        if (last) {
            *last = std::move(s);
        }
        if (seen) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
}

bool Session::awaitWindowGone(milliseconds timeout)
{
    return os::x11::testkit::waitUntil([&] { return client_.findWindow("HPQ7G3 Updater") == 0; }, timeout);
}

void Session::requestClose() { client_.requestClose(window_); }

}  // namespace vtdrive
