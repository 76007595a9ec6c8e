#pragma once
// Finds the present device interfaces of the class a filter names, decides for each path whether
// it is a wanted device, and hands each accepted (lower-case) path to the arrival callback, inside
// scan and on its thread. With listen, later arrivals and removals of that class follow, until
// stop. One thread at a time.
#include <functional>
#include <memory>

#include "vt/usb/USBDevice.h"
#include "vt/usb/USBDeviceFilter.h"

namespace VT::VHL2 {

using USBDeviceCallback = std::function<void(const USBDeviceOSHandle&, const USBDeviceFilter&)>;

class USBDeviceFactory {
public:
    USBDeviceFactory();
    virtual ~USBDeviceFactory();
    USBDeviceFactory(const USBDeviceFactory&) = delete;
    USBDeviceFactory& operator=(const USBDeviceFactory&) = delete;

    // Either may be empty.
    void setCallbacks(USBDeviceCallback arrival, USBDeviceCallback removal);
    // False when the filter's interface class cannot be resolved or listed; true otherwise, whether
    // or not a device was accepted.
    bool scan(const USBDeviceFilter& filter, bool listen);
    // Forgets the paths met so far and stops listening.
    void stop();
    bool lastScanResult() const { return lastScan_; }

    class OSImpl;

private:
    std::unique_ptr<OSImpl> os_;
    bool lastScan_ = false;
    USBDeviceCallback arrival_;
    USBDeviceCallback removal_;
};

}  // namespace VT::VHL2
