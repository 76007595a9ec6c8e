#include "USBDeviceFactoryOSImpl.h"

#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/USBDeviceInfo.h"

namespace VT::VHL2 {
namespace {
// Device paths are ASCII.
std::u16string lowerCase(const std::u16string& path)
{
    std::u16string key = path;
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return key;
}
}  // namespace

bool DETAIL::productAccepted(std::uint16_t wanted, std::uint16_t found)
{
    return wanted == found || (wanted == 0x0A40 && found == 0x0A41);
}

USBDeviceFactory::OSImpl::~OSImpl()
{
    knownPaths_.clear();
    stopListening();
}

bool USBDeviceFactory::OSImpl::scan(const USBDeviceFilter& filter, bool listen)
{
    os::usb::Guid interfaceClass;
    if (!resolveInterfaceGuid(filter, interfaceClass))
        return false;
    interfaceClass_ = interfaceClass;
    matchByDescriptors_ = isGuidPlaceholder(filter.interfaceGuid)
                              ? (filter.vendorId != 0 || filter.productId != 0)
                              : isSharedFamilyGuid(filter.interfaceGuid);

    os::setLastError(os::error::success);
    const std::vector<std::u16string> paths = os::usb::listDeviceInterfaces(interfaceClass_);
    if (paths.empty() && os::lastError() != os::error::success)
        return false;

    filter_ = filter;
    if (listen)
        startListening();
    for (const std::u16string& path : paths)
        onDeviceArrived(path);
    return true;
}

void USBDeviceFactory::OSImpl::stop()
{
    knownPaths_.clear();
    stopListening();
}

void USBDeviceFactory::OSImpl::onDeviceArrived(const std::u16string& path)
{
    if (path.empty())
        return;
    const std::u16string key = lowerCase(path);
    knownPaths_[key] = false;

    if (matchByDescriptors_) {
        USBDeviceInfo info;
        if (!readDeviceInfoForFilter(key, filter_, info, false))
            return;
        if (filter_.vendorId != 0 && filter_.vendorId != info.vendorId)
            return;
        if (filter_.productId != 0 && !DETAIL::productAccepted(filter_.productId, info.productId))
            return;
    } else {
        os::usb::DeviceFile* file = os::usb::openDeviceInterface(path);
        if (file == nullptr)
            return;
        os::usb::closeDevice(file);
    }

    knownPaths_[key] = true;
    if (owner_.arrival_)
        owner_.arrival_(USBDeviceOSHandle{key}, filter_);
}

void USBDeviceFactory::OSImpl::onDeviceRemoved(const std::u16string& path)
{
    if (path.empty())
        return;
    const std::u16string key = lowerCase(path);
    const auto it = knownPaths_.find(key);
    if (it == knownPaths_.end())
        return;
    const bool reported = it->second;
    knownPaths_.erase(it);
    if (reported && owner_.removal_)
        owner_.removal_(USBDeviceOSHandle{key}, filter_);
}

void USBDeviceFactory::OSImpl::onInterfaceChange(bool removed, const os::usb::Guid& interfaceClass,
                                                 const std::u16string& path)
{
    if (!(interfaceClass == interfaceClass_))
        return;
    if (removed)
        onDeviceRemoved(path);
    else
        onDeviceArrived(path);
}

}  // namespace VT::VHL2
