#include "vt/usb/USBDeviceFactory.h"

#include "osimpl/USBDeviceFactoryOSImpl.h"

namespace VT::VHL2 {

USBDeviceFactory::USBDeviceFactory() : os_(std::make_unique<OSImpl>(*this)) {}

USBDeviceFactory::~USBDeviceFactory()
{
    // The OS part goes first: it may still be registered for notifications that call back here.
    os_.reset();
}

void USBDeviceFactory::setCallbacks(USBDeviceCallback arrival, USBDeviceCallback removal)
{
    arrival_ = std::move(arrival);
    removal_ = std::move(removal);
}

bool USBDeviceFactory::scan(const USBDeviceFilter& filter, bool listen)
{
    lastScan_ = os_->scan(filter, listen);
    return lastScan_;
}

void USBDeviceFactory::stop()
{
    lastScan_ = false;
    os_->stop();
}

}  // namespace VT::VHL2
