// The single-instance guard over the display's instance markers.
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "os/msg/Display.h"
#include "os/msg/Window.h"
#include "os/sys/CommandLine.h"
#include "vt/gp/Path.h"
#include "vt/gp/Utf.h"
#include "vt/uia/Application.h"
#include "vt/uia/EventCode.h"
#include "vt/uia/SingleInstance.h"

namespace VT::UIA {
namespace {

constexpr std::uintptr_t openPathId = 10003;

struct GuardState {
    std::string identity;
    bool searched = false;
    bool anotherInstance = false;
    std::optional<os::msg::DesktopWindow> otherMarker;
    os::msg::WindowHandle ownMarker;
};

GuardState& guard()
{
    static GuardState s;
    return s;
}

// The marker's window procedure: only copy data of the forwarded-path kind is taken, and never more
// of it than the block holds.
os::msg::LResult receiverProc(os::msg::WindowHandle window, std::uint32_t message, os::msg::WParam wParam,
                              os::msg::LParam lParam)
{
    if (message != os::msg::wm::copyData) {
        return os::msg::defWindowProc(window, message, wParam, lParam);
    }
    // The marker outlives the application object it was made with: a path goes to the one that
    // runs now, never to one already deleted.
    auto* app = os::msg::windowUserData(window) ? Application::getInstance() : nullptr;
    const auto* copy = reinterpret_cast<const os::msg::CopyData*>(lParam);
    if (!app || !copy || copy->data != openPathId || !copy->bytes || copy->size < 2) {
        return 0;
    }
    const std::size_t units = copy->size / 2;
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), copy->bytes, units * 2);
    text.resize(std::min(text.find(u'\0'), text.size()));
    if (text.empty()) {
        return 0;
    }
    GP::Path path(GP::toUtf8(text));
    if (!path.exists()) {
        return 0;
    }
    OpenPathEventData open{&path};
    return app->sendEvent(EventCode::OpenPath, &open) ? 1 : 0;
}

os::msg::WindowHandle createMarker(const std::string& identity, Application& app)
{
    static const bool registered =
        os::msg::registerClass(os::msg::WindowClass{.name = "VTInstanceMarker", .proc = &receiverProc}) != 0;
    (void)registered;
    const os::msg::WindowHandle marker =
        os::msg::createWindow(os::msg::CreateWindowArgs{.className = "VTInstanceMarker",
                                                        .title = identity,
                                                        .width = 1,
                                                        .height = 1,
                                                        .parent = os::msg::messageOnlyParent});
    if (!marker) {
        return {};
    }
    os::msg::setWindowUserData(marker, reinterpret_cast<std::intptr_t>(&app));
    if (!os::msg::display().createInstanceMarker(identity, marker)) {
        os::msg::destroyWindow(marker);
        return {};
    }
    return marker;
}

}  // namespace

os::msg::WindowHandle DETAIL::instanceMarkerWindow() { return guard().ownMarker; }

bool forwardToRunningInstance(const char* identity, int giveUp)
{
    GuardState& s = guard();
    if (s.identity.empty() && identity) {
        s.identity = identity;
    }
    Application* app = Application::getInstance();
    if (!app) {
        return false;
    }
    os::msg::Display& display = os::msg::display();
    if (!s.searched) {
        s.searched = true;
        s.otherMarker = display.findInstanceMarker(s.identity);
        if (s.otherMarker) {
            s.anotherInstance = true;
        } else {
            s.ownMarker = createMarker(s.identity, *app);
        }
    }
    if (!s.anotherInstance) {
        return false;
    }
    const std::vector<std::string> args = os::sys::commandLineArguments();
    if (args.size() < 2) {
        if (giveUp == 1) {
            return false;
        }
    } else if (s.otherMarker) {
        GP::Path path(args[1]);
        if (path.exists()) {
            const std::u16string text = GP::toUtf16(path.getFullPath());
            std::vector<std::byte> block((text.size() + 1) * 2);
            std::memcpy(block.data(), text.c_str(), block.size());
            display.sendCopyData(*s.otherMarker, openPathId, block);
        }
    }
    // The window that process really opened: its first titled top-level window, whatever the title.
    for (const os::msg::DesktopWindow& w : display.desktopWindows()) {
        if (s.otherMarker && w.process != 0 && w.process == s.otherMarker->process && !w.title.empty()) {
            display.bringToFront(w, w.minimized || !w.visible);
            break;
        }
    }
    return true;
}

}  // namespace VT::UIA
