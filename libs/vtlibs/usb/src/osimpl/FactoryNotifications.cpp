// The factory's registration with the device-change notifier, and the notifier's records.
#include "USBDeviceFactoryOSImpl.h"
#include "vt/usb/DescriptorParsing.h"

namespace VT::VHL2 {

void USBDeviceFactory::OSImpl::startListening()
{
    if (listening_)
        return;
    VT::GP::addDeviceNotificationListener(this);
    listening_ = true;
}

void USBDeviceFactory::OSImpl::stopListening()
{
    if (!listening_)
        return;
    VT::GP::removeDeviceNotificationListener(this);
    listening_ = false;
}

void USBDeviceFactory::OSImpl::onDeviceInterfaceChange(bool removed,
                                                       const os::msg::DeviceBroadcastInterface* record)
{
    if (record == nullptr)
        return;
    os::usb::Guid interfaceClass;
    std::u16string path;
    if (!parseInterfaceBroadcast(reinterpret_cast<const std::uint8_t*>(record), record->header.size,
                                 interfaceClass, path))
        return;
    onInterfaceChange(removed, interfaceClass, path);
}

}  // namespace VT::VHL2
