// The device-interface changes of the USB platform layer (udev on hardware, plug and unplug on the
// simulated bus).
#include <cstring>

#include "common/DeviceChangeSource.h"
#include "os/usb/Driver.h"

namespace VT::GP::detail {
namespace {

static_assert(sizeof(os::usb::Guid) == 16, "the class GUID is copied as its 16 bytes");

class UsbDeviceChangeSource final : public DeviceChangeSource {
public:
    int subscribe(DeviceInterfaceSink sink) override
    {
        return os::usb::subscribeInterfaceChanges(
            [sink = std::move(sink)](const os::usb::InterfaceChange& c) {
                DeviceInterfaceChange change;
                change.arrived = c.arrived;
                std::memcpy(change.interfaceClass.data(), &c.interfaceClass, change.interfaceClass.size());
                change.path = c.path;
                sink(change);
            });
    }

    void unsubscribe(int token) override { os::usb::unsubscribeInterfaceChanges(token); }
};

}  // namespace

DeviceChangeSource& systemDeviceChangeSource()
{
    static UsbDeviceChangeSource source;
    return source;
}

}  // namespace VT::GP::detail
