// Monitors from the display; the scaling support the system's shell offers elsewhere does not exist
// on this platform, so every monitor scale is 1.0, as the Part has it for a system without it.
#include <algorithm>
#include <cmath>

#include "os/msg/Display.h"
#include "vt/uia/Application.h"
#include "vt/uia/ScreenScaling.h"

namespace VT::UIA {
namespace DETAIL {
namespace {

struct MonitorState {
    std::vector<MonitorInfo> list;
    bool built = false;
    bool stackedVertically = false;
    GP::Rect unionRect{0, 0, 1, 1};
};

MonitorState& state()
{
    static MonitorState s;
    return s;
}

GP::Rect toRect(const os::msg::Rect& r) { return GP::Rect{r.left, r.top, r.right, r.bottom}; }

void widen(GP::Rect& u, const GP::Rect& r)
{
    u = GP::Rect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                 std::max(u.bottom, r.bottom)};
}

}  // namespace

void rescanMonitors()
{
    MonitorState& s = state();
    s.list.clear();
    s.unionRect = GP::Rect{0, 0, 1, 1};
    s.stackedVertically = false;
    os::msg::Display& display = os::msg::display();
    for (const os::msg::Monitor& m : display.monitors()) {
        s.list.push_back(MonitorInfo{toRect(m.monitor), toRect(m.work), 0, 1});
        widen(s.unionRect, s.list.back().monitor);
    }
    if (!s.list.empty()) {
        for (std::size_t i = 1; i < s.list.size(); ++i) {
            const GP::Rect& prev = s.list[i - 1].monitor;
            const std::int32_t centre = prev.left + (prev.right - prev.left) / 2;
            if (s.list[i].monitor.left <= centre && centre < s.list[i].monitor.right) {
                s.stackedVertically = true;
            }
        }
        std::stable_sort(s.list.begin(), s.list.end(), [&](const MonitorInfo& a, const MonitorInfo& b) {
            return s.stackedVertically ? a.monitor.top < b.monitor.top : a.monitor.left < b.monitor.left;
        });
        return;
    }
    // No monitor reported: the screen, less the desktop's panels.
    const GP::Rect screen = toRect(display.screen());
    GP::Rect work = toRect(display.workArea());
    if (work.isEmpty()) {
        work = screen;
    }
    s.list.push_back(MonitorInfo{screen, work, 0, 1});
    s.unionRect = screen;
}

bool ensureMonitorsBuilt()
{
    MonitorState& s = state();
    if (!s.built) {
        rescanMonitors();
        s.built = true;
    }
    return !s.list.empty();
}

bool monitorsBuilt() { return state().built; }

void forgetMonitors()
{
    state().built = false;
    state().list.clear();
}

const std::vector<MonitorInfo>& monitorList() { return state().list; }

bool monitorsStackedVertically() { return state().stackedVertically; }

GP::Rect monitorUnion() { return state().unionRect; }

MonitorInfo monitorAt(GP::Point p)
{
    if (state().list.empty()) {
        rescanMonitors();
    }
    for (const MonitorInfo& m : state().list) {
        if (!m.monitor.isEmpty() && p.x >= m.monitor.left && p.x < m.monitor.right && p.y >= m.monitor.top &&
            p.y < m.monitor.bottom) {
            return m;
        }
    }
    return MonitorInfo{};
}

MonitorInfo nearestMonitor(GP::Point p)
{
    const MonitorInfo at = monitorAt(p);
    if (at.valid) {
        return at;
    }
    const auto& list = state().list;
    if (list.empty()) {
        return MonitorInfo{};
    }
    const bool vertical = state().stackedVertically;
    const std::int32_t c = vertical ? p.y : p.x;
    auto start = [&](const GP::Rect& r) { return vertical ? r.top : r.left; };
    auto end = [&](const GP::Rect& r) { return vertical ? r.bottom : r.right; };
    for (const MonitorInfo& m : list) {
        if (c >= start(m.monitor) && c <= end(m.monitor)) {
            return m;
        }
    }
    if (c >= start(list.front().work) && c > end(list.back().work)) {
        return list.back();
    }
    return list.front();
}

float windowScale(os::msg::WindowHandle window)
{
    const Application* app = Application::getInstance();
    return app && app->isDpiScaling() ? getDpiScale(window) : 1.0f;
}

float backingScale(os::msg::WindowHandle window) { return std::ceil(windowScale(window)); }

}  // namespace DETAIL

float getDpiScale(os::msg::WindowHandle) { return 1.0f; }

}  // namespace VT::UIA
