// The hardware host reads sysfs "descriptors" blobs and the driver layer reads their configuration:
// any bytes must parse or be refused without reading beyond them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/DevicePaths.h"
#include "os/usb/Descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const std::uint8_t active = size > 0 ? data[size - 1] : 0;
    if (const auto raw = os::usb::splitSysfsDescriptors(bytes, active)) {
        os::usb::interfacePaths({"1-1", raw->device, raw->config});
    }
    if (const auto c = os::usb::parseConfigDescriptor(bytes)) {
        c->findDfu();
        c->findInterface(1);
    }
    os::usb::parseDeviceDescriptor(bytes);
    return 0;
}
