// Which USB host the driver layer talks to, and the fan-out of its device arrivals and removals to
// the subscribers of interface changes.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "common/DevicePaths.h"
#include "common/HostFactories.h"
#include "os/usb/Driver.h"
#include "os/usb/UsbHost.h"

namespace os::usb {
namespace {
std::mutex gHostMutex;
UsbHost* gInstalled = nullptr;
UsbHost* gDefault = nullptr;

// Under gHostMutex.
UsbHost& resolveLocked()
{
    if (gInstalled != nullptr) {
        return *gInstalled;
    }
    if (gDefault == nullptr) {
        // Set at all, even to nothing, it asks for the simulated bus: an empty or unreadable
        // scenario is refused on standard error rather than taken to mean the hardware.
        const char* scenario = std::getenv("VT_SIMULATED_DEVICE");
        gDefault = scenario != nullptr ? makeScenarioHost(scenario) : makeHardwareHost();
    }
    return *gDefault;
}

struct Subscriber {
    int id;
    InterfaceChangeSink sink;
};
// Held while sinks run, so that unsubscribe waits for a sink in progress; recursive, so that a
// sink may unsubscribe itself.
std::recursive_mutex gDispatchMutex;
std::vector<Subscriber> gSubscribers;  // under gDispatchMutex
int gNextId = 0;

// Lock order: a host's own sink lock, then gListenMutex, then gDispatchMutex. Switching hosts takes
// gSwitchMutex and calls into hosts without holding the other two.
std::mutex gSwitchMutex;
std::mutex gListenMutex;
UsbHost* gListeningHost = nullptr;  // under gListenMutex

void dispatch(UsbHost* from, const UsbDeviceInfo& device, bool arrived)
{
    {
        std::lock_guard<std::mutex> g(gListenMutex);
        if (from != gListeningHost) {
            return;
        }
    }
    const auto paths = interfacePaths(device);
    std::lock_guard<std::recursive_mutex> g(gDispatchMutex);
    for (const auto& p : paths) {
        const InterfaceChange change{arrived, p.interfaceClass, p.path};
        // By id, so that a sink may unsubscribe others or itself while the list is walked.
        std::vector<int> ids;
        for (const auto& s : gSubscribers) {
            ids.push_back(s.id);
        }
        for (int id : ids) {
            auto it = std::find_if(gSubscribers.begin(), gSubscribers.end(),
                                   [&](const auto& s) { return s.id == id; });
            if (it != gSubscribers.end()) {
                const InterfaceChangeSink sink = it->sink;
                sink(change);
            }
        }
    }
}

bool anySubscriber()
{
    std::lock_guard<std::recursive_mutex> g(gDispatchMutex);
    return !gSubscribers.empty();
}

// Points the hot-plug sink of `host` (or of none) at the dispatcher.
void listenTo(UsbHost* host)
{
    std::lock_guard<std::mutex> s(gSwitchMutex);
    UsbHost* old = nullptr;
    {
        std::lock_guard<std::mutex> g(gListenMutex);
        if (gListeningHost == host) {
            return;
        }
        old = gListeningHost;
        gListeningHost = host;
    }
    if (old != nullptr) {
        old->setHotplugSink({});
    }
    if (host != nullptr) {
        host->setHotplugSink([host](const UsbDeviceInfo& d, bool arrived) { dispatch(host, d, arrived); });
    }
}
}  // namespace

UsbHost& currentHost()
{
    std::lock_guard<std::mutex> g(gHostMutex);
    return resolveLocked();
}

UsbHost* installHost(UsbHost* host)
{
    UsbHost* previous = nullptr;
    {
        std::lock_guard<std::mutex> g(gHostMutex);
        previous = gInstalled;
        gInstalled = host;
    }
    if (anySubscriber()) {
        listenTo(&currentHost());
    } else {
        listenTo(nullptr);
    }
    return previous;
}

int subscribeInterfaceChanges(InterfaceChangeSink sink)
{
    int id = 0;
    {
        std::lock_guard<std::recursive_mutex> g(gDispatchMutex);
        id = ++gNextId;
        gSubscribers.push_back({id, std::move(sink)});
    }
    listenTo(&currentHost());
    return id;
}

void unsubscribeInterfaceChanges(int id)
{
    {
        std::lock_guard<std::recursive_mutex> g(gDispatchMutex);
        gSubscribers.erase(std::remove_if(gSubscribers.begin(), gSubscribers.end(),
                                          [&](const auto& s) { return s.id == id; }),
                           gSubscribers.end());
    }
    if (!anySubscriber()) {
        listenTo(nullptr);
    }
}

}  // namespace os::usb
