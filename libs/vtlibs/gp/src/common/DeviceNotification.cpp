#include "vt/gp/DeviceNotification.h"

#include <fmt/printf.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/DeviceNotificationState.h"
#include "os/msg/Loop.h"
#include "os/msg/Window.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/Init.h"

namespace VT::GP {
namespace DETAIL {
namespace {

// Posted to the window when the source has queued changes for it; private to its class.
constexpr std::uint32_t changesQueued = os::msg::wm::app;

// The source until the program hands one in: subscribes, and has nothing to report.
class QuietSource final : public DeviceChangeSource {
public:
    int subscribe(DeviceInterfaceSink) override { return 1; }
    void unsubscribe(int) override {}
};

// Changes handed over by the source's thread, waiting for the UI thread. Shared with the sink, so
// a sink that runs late finds it closed rather than gone.
struct Inbox {
    std::mutex m;
    bool open = true;
    os::msg::WindowHandle window;
    std::deque<DeviceInterfaceChange> changes;
};

struct NotificationState {
    std::atomic<bool> active{false};
    std::string className;
    std::uint16_t classAtom = 0;
    os::msg::WindowHandle window;
    int subscription = 0;
    DeviceChangeSource* subscribedTo = nullptr;  // the token belongs to this source
    std::shared_ptr<Inbox> inbox;
    std::recursive_mutex listenerMutex;
    std::vector<DeviceNotificationListener*> listeners;
};

NotificationState gState;
DeviceChangeSource* gSource = nullptr;

DeviceChangeSource& source()
{
    static QuietSource quiet;
    return gSource ? *gSource : quiet;
}

// Serves every listener once, by index, under the list's mutex. A listener that removes itself
// (or one before it) leaves the index where it is, so the listener that moved into its place is
// served next and none is skipped.
template <typename Serve> void serveListeners(Serve serve)
{
    std::lock_guard<std::recursive_mutex> g(gState.listenerMutex);
    auto& list = gState.listeners;
    std::size_t i = 0;
    while (i < list.size()) {
        DeviceNotificationListener* listener = list[i];
        serve(listener, i);
        if (i < list.size() && list[i] == listener) {
            ++i;
        }
    }
}

void deliverVolumes(bool removed, const os::msg::DeviceBroadcastVolume& volume)
{
    for (int n = 0; n < 32; ++n) {
        if ((volume.unitMask & (1u << n)) == 0) {
            continue;
        }
        const char letter = static_cast<char>('A' + n);
        serveListeners(
            [&](DeviceNotificationListener* l, std::size_t) { l->onVolumeChange(removed, &letter); });
    }
}

void deliverInterface(bool removed, const os::msg::DeviceBroadcastInterface* record)
{
    serveListeners([&](DeviceNotificationListener* l, std::size_t i) {
        l->preDeviceInterfaceChange(removed);
        // A listener that removed itself in the first call misses the second.
        if (i < gState.listeners.size() && gState.listeners[i] == l) {
            l->onDeviceInterfaceChange(removed, record);
        }
    });
}

void deliverOther(bool removed)
{
    serveListeners([&](DeviceNotificationListener* l, std::size_t) { l->preDeviceInterfaceChange(removed); });
}

// The device-interface record of one change, with its name after the fixed part.
class InterfaceRecord {
public:
    explicit InterfaceRecord(const DeviceInterfaceChange& change)
    {
        const std::size_t nameBytes = (change.path.size() + 1) * sizeof(char16_t);
        const std::size_t size = std::max(sizeof(os::msg::DeviceBroadcastInterface),
                                          offsetof(os::msg::DeviceBroadcastInterface, name) + nameBytes);
        storage_.assign((size + 3) / 4, 0);
        auto* bytes = reinterpret_cast<std::byte*>(storage_.data());
        record_ = new (bytes) os::msg::DeviceBroadcastInterface{};
        record_->header.size =
            static_cast<std::uint32_t>(offsetof(os::msg::DeviceBroadcastInterface, name) + nameBytes);
        record_->header.deviceType = os::msg::dbt::devTypDeviceInterface;
        std::memcpy(record_->classGuid, change.interfaceClass.data(), change.interfaceClass.size());
        std::memcpy(bytes + offsetof(os::msg::DeviceBroadcastInterface, name), change.path.c_str(),
                    nameBytes);
    }
    const os::msg::DeviceBroadcastInterface* get() const { return record_; }

private:
    std::vector<std::uint32_t> storage_;  // 4-byte aligned, as the record's fields need
    os::msg::DeviceBroadcastInterface* record_ = nullptr;
};

// On the UI thread: turns the queued changes into device-change messages to this window.
void deliverQueued(os::msg::WindowHandle window)
{
    std::deque<DeviceInterfaceChange> changes;
    if (auto inbox = gState.inbox) {
        std::lock_guard<std::mutex> g(inbox->m);
        changes.swap(inbox->changes);
    }
    for (const auto& change : changes) {
        const InterfaceRecord record(change);
        os::msg::sendMessage(window, os::msg::wm::deviceChange,
                             change.arrived ? os::msg::dbt::deviceArrival
                                            : os::msg::dbt::deviceRemoveComplete,
                             reinterpret_cast<os::msg::LParam>(record.get()));
    }
}

std::string notificationTitle(std::uint32_t code)
{
    std::string title = "VT-";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        if (c < 32) {
            title += '?';
        } else if (c < 0x80) {
            title += static_cast<char>(c);
        } else {  // the byte as the character of that number, in UTF-8
            title += static_cast<char>(0xC0 | (c >> 6));
            title += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return title + "-DeviceNotificationWindow";
}

void undo()
{
    if (gState.subscription != 0) {
        gState.subscribedTo->unsubscribe(gState.subscription);
    }
    gState.subscription = 0;
    gState.subscribedTo = nullptr;
    if (gState.inbox) {
        std::lock_guard<std::mutex> g(gState.inbox->m);
        gState.inbox->open = false;
        gState.inbox->changes.clear();
    }
    gState.inbox.reset();
    if (gState.window) {
        os::msg::destroyWindow(gState.window);
        gState.window = {};
    }
    if (gState.classAtom != 0) {
        os::msg::unregisterClass(gState.className);
        gState.classAtom = 0;
    }
}

}  // namespace

std::string notificationClassName()
{
    return fmt::sprintf("VTDeviceNotificationWndClass%p", static_cast<const void*>(&gState));
}

os::msg::WindowHandle notificationWindow() { return gState.window; }

std::size_t notificationListenerCount()
{
    std::lock_guard<std::recursive_mutex> g(gState.listenerMutex);
    return gState.listeners.size();
}

}  // namespace DETAIL

using DETAIL::gState;

namespace DETAIL {
namespace {

// Whatever fails here, thrown or answered, leaves nothing behind.
bool makeNotificationWindow()
{
    gState.className = notificationClassName();
    gState.classAtom =
        os::msg::registerClass(os::msg::WindowClass{gState.className, &notificationWindowProc, nullptr});
    if (gState.classAtom == 0) {
        return false;
    }
    const std::string title = notificationTitle(applicationCode());
    // Top-level and never shown.
    gState.window = os::msg::createWindow(
        {.className = gState.className, .title = title, .x = 0, .y = 0, .width = 1, .height = 1});
    if (!gState.window) {
        return false;
    }
    auto inbox = std::make_shared<Inbox>();
    inbox->window = gState.window;
    gState.inbox = inbox;
    auto sink = [inbox](const DeviceInterfaceChange& change) {
        bool first = false;
        {
            std::lock_guard<std::mutex> g(inbox->m);
            if (!inbox->open) {
                return;
            }
            first = inbox->changes.empty();
            inbox->changes.push_back(change);
        }
        if (first) {
            os::msg::postMessage(inbox->window, changesQueued, 0, 0);
        }
    };
    try {
        gState.subscribedTo = &source();
        gState.subscription = gState.subscribedTo->subscribe(std::move(sink));
    } catch (...) {
        // A registration that cannot be made fails the start like a refused one: a notifier that
        // started without it would never deliver anything.
        gState.subscription = 0;
        return false;
    }
    return gState.subscription != 0;
}

}  // namespace
}  // namespace DETAIL

void setDeviceChangeSource(DeviceChangeSource* s) { DETAIL::gSource = s; }

bool createNotificationWindow()
{
    // A second window would share the first one's class name and state: failing to make it would
    // then undo the live notifier.
    if (gState.window) {
        return true;
    }
    try {
        if (DETAIL::makeNotificationWindow()) {
            return true;
        }
    } catch (...) {
        DETAIL::undo();
        throw;
    }
    DETAIL::undo();
    return false;
}

bool startDeviceNotifications()
{
    if (gState.active) {
        return true;
    }
    if (createNotificationWindow()) {
        gState.active = true;
    }
    return gState.active;
}

void stopDeviceNotifications()
{
    if (!gState.active) {
        return;
    }
    DETAIL::undo();
    gState.active = false;
}

bool deviceNotificationsActive() { return gState.active; }

void addDeviceNotificationListener(DeviceNotificationListener* listener)
{
    std::lock_guard<std::recursive_mutex> g(gState.listenerMutex);
    if (gState.active) {
        gState.listeners.push_back(listener);
    }
}

void removeDeviceNotificationListener(DeviceNotificationListener* listener)
{
    // Also while stopped: a listener that goes away between a stop and the next start must not
    // stay listed.
    std::lock_guard<std::recursive_mutex> g(gState.listenerMutex);
    auto& list = gState.listeners;
    auto it = std::find(list.begin(), list.end(), listener);
    if (it != list.end()) {
        list.erase(it);
    }
}

os::msg::LResult notificationWindowProc(os::msg::WindowHandle window, std::uint32_t message,
                                        os::msg::WParam wParam, os::msg::LParam lParam)
{
    namespace dbt = os::msg::dbt;
    if (message == DETAIL::changesQueued) {
        DETAIL::deliverQueued(window);
        return 0;
    }
    if (message == os::msg::wm::deviceChange &&
        (wParam == dbt::deviceArrival || wParam == dbt::deviceRemoveComplete) && lParam != 0) {
        const bool removed = wParam == dbt::deviceRemoveComplete;
        const auto* header = reinterpret_cast<const os::msg::DeviceBroadcastHeader*>(lParam);
        switch (header->deviceType) {
        case dbt::devTypVolume:
            DETAIL::deliverVolumes(removed, *reinterpret_cast<const os::msg::DeviceBroadcastVolume*>(lParam));
            break;
        case dbt::devTypDeviceInterface:
            DETAIL::deliverInterface(removed,
                                     reinterpret_cast<const os::msg::DeviceBroadcastInterface*>(lParam));
            break;
        default:
            DETAIL::deliverOther(removed);
            break;
        }
    }
    return os::msg::defWindowProc(window, message, wParam, lParam);
}

}  // namespace VT::GP
