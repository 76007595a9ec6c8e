#include "support/Surfaces.h"

#include "os/msg/Loop.h"

namespace os::x11::test {
namespace {

msg::LResult recordingProc(msg::WindowHandle w, std::uint32_t m, msg::WParam wp, msg::LParam lp)
{
    auto* self = reinterpret_cast<RecordingWindow*>(msg::windowUserData(w));
    if (self) {
        self->record(Got{m, wp, lp});
        if (self->handler) {
            if (auto answer = self->handler(*self, m, wp, lp)) {
                return *answer;
            }
        }
    }
    return msg::defWindowProc(w, m, wp, lp);
}

const char* className(bool doubleClicks)
{
    static const bool registered =
        msg::registerClass(
            msg::WindowClass{.name = "x11-test-window", .proc = &recordingProc, .style = msg::cs::dblClks}) &&
        msg::registerClass(msg::WindowClass{.name = "x11-test-single-clicks", .proc = &recordingProc});
    (void)registered;
    return doubleClicks ? "x11-test-window" : "x11-test-single-clicks";
}

}  // namespace

RecordingWindow::RecordingWindow(X11Display& display, msg::SurfaceSpec spec, Handler h, bool doubleClicks)
    : handler(std::move(h)),
      display_(display)
{
    const int width = spec.client.right - spec.client.left, height = spec.client.bottom - spec.client.top;
    handle_ = msg::createWindow(msg::CreateWindowArgs{
        .className = className(doubleClicks), .title = spec.title, .width = width, .height = height});
    msg::setWindowUserData(handle_, reinterpret_cast<std::intptr_t>(this));
    display_.createSurface(handle_, spec);
}

RecordingWindow::~RecordingWindow()
{
    if (msg::isWindow(handle_)) {
        msg::setWindowUserData(handle_, 0);
        msg::destroyWindow(handle_);
    }
}

::Window RecordingWindow::xid() const { return display_.xidOf(handle_); }

std::vector<Got> RecordingWindow::only(std::uint32_t message) const
{
    std::vector<Got> out;
    for (const Got& g : got_) {
        if (g.message == message) {
            out.push_back(g);
        }
    }
    return out;
}

std::vector<Got> RecordingWindow::input() const
{
    std::vector<Got> out;
    for (const Got& g : got_) {
        if ((g.message >= msg::wm::keyDown && g.message <= msg::wm::sysDeadChar) ||
            (g.message >= msg::wm::lButtonDown && g.message <= msg::wm::mouseWheel) ||
            g.message == msg::wm::mouseLeave) {
            out.push_back(g);
        }
    }
    return out;
}

int RecordingWindow::count(std::uint32_t message) const { return static_cast<int>(only(message).size()); }

std::unique_ptr<X11Display> openDisplay(const std::string& name)
{
    return X11Display::open(name.empty() ? testkit::Xvfb::shared().name() : name);
}

bool showAndWait(RecordingWindow& window, testkit::Client& client)
{
    window.display().show(window.handle(), msg::Show::show);
    return testkit::pumpUntil(
        [&] { return client.viewable(window.xid()) && window.count(msg::wm::paint) > 0; });
}

}  // namespace os::x11::test
