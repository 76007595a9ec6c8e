#pragma once
// The enumerating side of a USBDeviceFactory: the device-interface listing, the acceptance test of
// each path, and the paths met since the last stop with whether each was reported.
#include <cstdint>
#include <map>
#include <string>

#include "os/usb/Driver.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/usb/USBDeviceFactory.h"

namespace VT::VHL2 {

namespace DETAIL {
// A filter's product id against a device's: equal, or the one family whose normal-mode id 0x0A40
// also answers as 0x0A41.
bool productAccepted(std::uint16_t wanted, std::uint16_t found);
}  // namespace DETAIL

class USBDeviceFactory::OSImpl final : public VT::GP::DeviceNotificationListener {
public:
    explicit OSImpl(USBDeviceFactory& owner) : owner_(owner) {}
    ~OSImpl();
    OSImpl(const OSImpl&) = delete;
    OSImpl& operator=(const OSImpl&) = delete;

    bool scan(const USBDeviceFilter& filter, bool listen);
    void stop();

    void onDeviceArrived(const std::u16string& path);
    void onDeviceRemoved(const std::u16string& path);
    // A device-interface change of any class; only those of the scanned class are followed.
    void onInterfaceChange(bool removed, const os::usb::Guid& interfaceClass, const std::u16string& path);

    void preDeviceInterfaceChange(bool) override {}
    void onDeviceInterfaceChange(bool removed, const os::msg::DeviceBroadcastInterface* record) override;
    void onVolumeChange(bool, const char*) override {}

private:
    void startListening();
    void stopListening();

    USBDeviceFactory& owner_;
    USBDeviceFilter filter_;
    os::usb::Guid interfaceClass_;
    bool matchByDescriptors_ = false;
    bool listening_ = false;
    std::map<std::u16string, bool> knownPaths_;  // lower-case path -> reported
};

}  // namespace VT::VHL2
