#pragma once
// Where the device-change notifier's device-interface arrivals and removals come from. The program
// hands its source in where it is put together, before the foundation starts; until then the
// notifier's source is one with nothing to report.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace VT::GP {

struct DeviceInterfaceChange {
    bool arrived = false;
    std::array<std::uint8_t, 16> interfaceClass{};  // the class GUID as it lies in memory
    std::u16string path;
};
using DeviceInterfaceSink = std::function<void(const DeviceInterfaceChange&)>;

class DeviceChangeSource {
public:
    virtual ~DeviceChangeSource() = default;
    // Starts calling `sink`, from any thread, for every change. Answers a positive token for
    // unsubscribe; 0 means the subscription was refused. A source with nothing to report still
    // subscribes; one that cannot be reached throws. Either failure fails the notifier's start.
    virtual int subscribe(DeviceInterfaceSink sink) = 0;
    // After it returns, `sink` is no longer called.
    virtual void unsubscribe(int token) = 0;
};

// Replaces the source (not owned) for later starts; null restores the one with nothing to report.
void setDeviceChangeSource(DeviceChangeSource* source);

}  // namespace VT::GP
