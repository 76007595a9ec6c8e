#include "support/UpdateSteps.h"

#include <chrono>

#include "os/core/Clock.h"
#include "support/DriverCalls.h"

namespace usbtest {

std::vector<std::uint8_t> testImage(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> v(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return v;
}

std::u16string dfuPath()
{
    const auto list = os::usb::listDeviceInterfaces(os::usb::interfaceClass::dfuDriver);
    return list.empty() ? std::u16string() : list.front();
}

std::string serialOf(os::usb::DeviceFile* file)
{
    const auto device = call(file, code::getDescriptor, descriptorRequest(1, 0), 18);
    if (!device.ok || device.bytes < 18 || device.output[16] == 0) {
        return {};
    }
    const auto s = call(file, code::getDescriptor, descriptorRequest(3, device.output[16]), 258);
    std::string text;
    for (std::size_t i = 2; i + 1 < s.output.size(); i += 2) {
        text.push_back(static_cast<char>(s.output[i]));
    }
    return text;
}

std::uint16_t bcdDeviceOf(os::usb::DeviceFile* file)
{
    const auto device = call(file, code::getDescriptor, descriptorRequest(1, 0), 18);
    return device.bytes >= 14 ? static_cast<std::uint16_t>(device.output[12] | (device.output[13] << 8)) : 0;
}

int revisionOf(os::usb::DeviceFile* file, int index)
{
    const auto r = call(file, code::controlTransfer,
                        controlInput(0xC0, 0xB3, 0, static_cast<std::uint16_t>(0x1C + index), 2), 2);
    return r.ok && r.bytes == 2 ? r.output[0] | (r.output[1] << 8) : -1;
}

DownloadOutcome download(os::usb::DeviceFile* file, std::span<const std::uint8_t> image,
                         std::uint16_t transferSize, int maxPolls)
{
    DownloadOutcome o;
    const std::size_t blocks = (image.size() + transferSize - 1) / transferSize;
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto data = image.subspan(b * transferSize,
                                        std::min<std::size_t>(transferSize, image.size() - b * transferSize));
        const auto r = call(file, code::dfuDnload, dnloadBlock(static_cast<std::uint16_t>(b), data));
        if (!r.ok) {
            o.failedBlock = static_cast<int>(b);
            o.error = r.error;
            return o;
        }
        for (int poll = 0;; ++poll) {
            const auto s = getStatus(file);
            o.status = s.status;
            o.state = s.state;
            if (!s.ok || s.status != 0 || (s.state != 4 && s.state != 5) || poll >= maxPolls) {
                o.failedBlock = static_cast<int>(b);
                return o;
            }
            if (s.state == 5) {
                break;
            }
            ++o.busyPolls;
            os::Clock::current().sleepFor(std::chrono::milliseconds(std::min<std::uint32_t>(s.pollMs, 1000)));
        }
    }
    const auto end = call(file, code::dfuDnload, dnloadBlock(static_cast<std::uint16_t>(blocks), {}));
    if (!end.ok) {
        o.failedBlock = static_cast<int>(blocks);
        o.error = end.error;
        return o;
    }
    o.ok = true;
    return o;
}

bool manifest(os::usb::DeviceFile* file, std::uint8_t& lastState)
{
    for (int i = 0; i < 20; ++i) {
        const auto s = getStatus(file);
        if (!s.ok) {
            return false;
        }
        lastState = s.state;
        if (s.status != 0 || s.state == 10 || s.state == 8) {
            return false;
        }
        if (s.state == 2) {
            return true;
        }
        os::Clock::current().sleepFor(std::chrono::milliseconds(std::min<std::uint32_t>(s.pollMs, 1000)));
    }
    return false;
}

std::uint32_t writePaged(os::usb::DeviceFile* file, std::uint8_t request, std::span<const std::uint8_t> data)
{
    const std::size_t pages = data.size() / 256;
    for (std::size_t p = 0; p <= pages; ++p) {
        const auto chunk = data.subspan(p * 256, p < pages ? 256 : data.size() - pages * 256);
        const auto in = controlInput(0x41, request, static_cast<std::uint16_t>(p), 0,
                                     static_cast<std::uint16_t>(chunk.size()), chunk);
        const auto r = call(file, code::controlTransfer, in);
        if (!r.ok) {
            return r.error;
        }
    }
    return 0;
}

}  // namespace usbtest
