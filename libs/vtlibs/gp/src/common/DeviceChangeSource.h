#pragma once
// Where the notification window's device-interface arrivals and removals come from: the USB
// platform layer in the program, a test's stand-in in tests.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace VT::GP::detail {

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
    // subscribes; one that cannot be reached throws.
    virtual int subscribe(DeviceInterfaceSink sink) = 0;
    // After it returns, `sink` is no longer called.
    virtual void unsubscribe(int token) = 0;
};

// The system's source.
DeviceChangeSource& systemDeviceChangeSource();
// Replaces the source (not owned) for later starts; null restores the system's.
void setDeviceChangeSource(DeviceChangeSource* source);

}  // namespace VT::GP::detail
