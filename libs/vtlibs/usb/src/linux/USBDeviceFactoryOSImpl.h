#pragma once
// The enumerating side of a USBDeviceFactory: the device-interface listing, the acceptance test of
// each path, and the paths met since the last stop with whether each was reported.
#include <map>
#include <string>

#include "os/usb/Driver.h"
#include "vt/usb/USBDeviceFactory.h"

namespace VT::VHL2 {

class USBDeviceFactory::OSImpl {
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
