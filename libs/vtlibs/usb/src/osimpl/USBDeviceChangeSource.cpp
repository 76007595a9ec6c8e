#include "vt/usb/USBDeviceChangeSource.h"

#include <cstring>

#include "os/usb/Driver.h"

namespace VT::VHL2 {
namespace {

static_assert(sizeof(os::usb::Guid) == 16, "the class GUID is copied as its 16 bytes");

class UsbDeviceChangeSource final : public VT::GP::DeviceChangeSource {
public:
    int subscribe(VT::GP::DeviceInterfaceSink sink) override
    {
        return os::usb::subscribeInterfaceChanges(
            [sink = std::move(sink)](const os::usb::InterfaceChange& c) {
                VT::GP::DeviceInterfaceChange change;
                change.arrived = c.arrived;
                std::memcpy(change.interfaceClass.data(), &c.interfaceClass, change.interfaceClass.size());
                change.path = c.path;
                sink(change);
            });
    }

    void unsubscribe(int token) override { os::usb::unsubscribeInterfaceChanges(token); }
};

}  // namespace

VT::GP::DeviceChangeSource& usbDeviceChangeSource()
{
    static UsbDeviceChangeSource source;
    return source;
}

}  // namespace VT::VHL2
