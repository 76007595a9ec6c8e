#include "support/DriverCalls.h"

#include <algorithm>

#include "os/core/Thread.h"

namespace usbtest {

std::string narrow(const std::u16string& s) { return {s.begin(), s.end()}; }

std::vector<std::string> paths(const os::usb::Guid& interfaceClass)
{
    std::vector<std::string> out;
    for (const auto& p : os::usb::listDeviceInterfaces(interfaceClass)) {
        out.push_back(narrow(p));
    }
    return out;
}

File::File(const os::usb::Guid& interfaceClass)
{
    const auto list = os::usb::listDeviceInterfaces(interfaceClass);
    if (list.empty()) {
        openError_ = 2;
        return;
    }
    file_ = os::usb::openDeviceInterface(list.front());
    openError_ = file_ ? 0 : os::lastError();
}

File::File(std::u16string_view path)
{
    file_ = os::usb::openDeviceInterface(path);
    openError_ = file_ ? 0 : os::lastError();
}

File::~File() { os::usb::closeDevice(file_); }

Result call(os::usb::DeviceFile* file, std::uint32_t requestCode, std::span<const std::uint8_t> input,
            std::uint32_t outputRoom)
{
    Result r;
    r.output.assign(outputRoom, 0);
    r.ok = os::usb::deviceIoControl(file, requestCode, input.data(), static_cast<std::uint32_t>(input.size()),
                                    outputRoom ? r.output.data() : nullptr, outputRoom, &r.bytes, nullptr);
    r.error = os::lastError();
    r.output.resize(r.ok ? r.bytes : 0);
    return r;
}

std::array<std::uint8_t, 8> descriptorRequest(std::uint8_t type, std::uint8_t index, std::uint16_t language)
{
    return {0,
            0,
            0,
            0,
            type,
            index,
            static_cast<std::uint8_t>(language),
            static_cast<std::uint8_t>(language >> 8)};
}

std::vector<std::uint8_t> controlInput(std::uint8_t bmRequestType, std::uint8_t bRequest,
                                       std::uint16_t wValue, std::uint16_t wIndex, std::uint16_t wLength,
                                       std::span<const std::uint8_t> data)
{
    // Sized once for header and data: GCC 12 at -O3 misreads an insert that grows it as out of bounds.
    std::vector<std::uint8_t> v(16 + data.size(), 0);
    v[0] = (bmRequestType & 0x80) ? 1 : 0;
    v[1] = (bmRequestType >> 5) & 3;
    v[5] = bmRequestType & 0x1F;
    v[9] = bRequest;
    v[10] = static_cast<std::uint8_t>(wValue);
    v[11] = static_cast<std::uint8_t>(wValue >> 8);
    v[12] = static_cast<std::uint8_t>(wIndex);
    v[13] = static_cast<std::uint8_t>(wIndex >> 8);
    v[14] = static_cast<std::uint8_t>(wLength);
    v[15] = static_cast<std::uint8_t>(wLength >> 8);
    std::copy(data.begin(), data.end(), v.begin() + 16);
    return v;
}

std::vector<std::uint8_t> dnloadBlock(std::uint16_t number, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> v(8196, 0);
    v[0] = static_cast<std::uint8_t>(number);
    v[1] = static_cast<std::uint8_t>(number >> 8);
    v[2] = static_cast<std::uint8_t>(data.size());
    v[3] = static_cast<std::uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), v.begin() + 4);
    return v;
}

DfuStatusReply getStatus(os::usb::DeviceFile* file)
{
    const Result r = call(file, code::dfuGetStatus, {}, 6);
    DfuStatusReply s;
    s.ok = r.ok && r.bytes == 6;
    if (s.ok) {
        s.status = r.output[0];
        s.pollMs = r.output[1] | (r.output[2] << 8) | (r.output[3] << 16);
        s.state = r.output[4];
    }
    return s;
}

}  // namespace usbtest
