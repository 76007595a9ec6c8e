// Device replies are untrusted: whatever a DFU device answers to its class and vendor requests, the
// DFU device must read only the bytes it got, take nothing from a short reply, and end every
// download. The input is a stream of replies: per request one byte of outcome (low bit set: stall)
// and one byte of length, then that many bytes. When the stream runs out every request stalls.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/Driver.h"
#include "os/usb/UsbHost.h"
#include "vt/usb/DFUDevice.h"

namespace {
using os::usb::ControlSetup;
using os::usb::UsbStatus;

// Time that jumps to each deadline at once: waits cost nothing, so the download's bounds (not the
// fuzzer's time-out) must end it. Single-threaded use only.
class InstantClock final : public os::Clock {
public:
    TimePoint now() const override { return now_; }
    bool isVirtual() const override { return true; }
    bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint deadline,
                   const std::function<bool()>& pred) override
    {
        if (pred())
            return true;
        if (deadline > now_)
            now_ = deadline == TimePoint::max() ? now_ + std::chrono::hours(1) : deadline;
        return pred();
    }

private:
    TimePoint now_{std::chrono::seconds(1)};
};

struct Reply {
    UsbStatus status = UsbStatus::stall;
    std::vector<std::uint8_t> data;
};

class ReplyHost final : public os::usb::UsbHost, public os::usb::UsbDeviceHandle {
public:
    ReplyHost(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool listDevices(std::vector<os::usb::UsbDeviceInfo>& devices, UsbStatus& error) override
    {
        devices = {{"fz-1", deviceDescriptor(), configDescriptor()}};
        error = UsbStatus::success;
        return true;
    }
    std::shared_ptr<os::usb::UsbDeviceHandle> open(const std::string&, UsbStatus& error) override
    {
        error = UsbStatus::success;
        return {std::shared_ptr<void>(), this};
    }
    void setHotplugSink(os::usb::HotplugSink) override {}

    std::uint64_t submitControl(const ControlSetup& setup, os::usb::TransferBuffer buffer,
                                os::usb::TransferDone done) override
    {
        Reply reply;
        if (setup.bmRequestType == 0x80 && setup.bRequest == 6) {
            reply = standard(setup);
        } else if (pos_ + 2 <= size_) {
            const std::uint8_t outcome = data_[pos_];
            const std::size_t length = data_[pos_ + 1];
            pos_ += 2;
            const std::size_t n = std::min(length, size_ - pos_);
            reply.status = (outcome & 1) ? UsbStatus::stall : UsbStatus::success;
            reply.data.assign(data_ + pos_, data_ + pos_ + n);
            pos_ += n;
        }
        std::uint32_t n = 0;
        if (reply.status == UsbStatus::success && setup.deviceToHost() && buffer) {
            n = static_cast<std::uint32_t>(
                std::min<std::size_t>({reply.data.size(), buffer->size(), setup.wLength}));
            if (n != 0)
                std::memcpy(buffer->data(), reply.data.data(), n);
        }
        lastLength = n;
        done(reply.status, n);
        return ++ids_;
    }
    std::uint64_t submitReset(os::usb::TransferDone done) override
    {
        done(UsbStatus::success, 0);
        return ++ids_;
    }
    void cancel(std::uint64_t) override {}

    std::uint32_t lastLength = 0;

private:
    static std::vector<std::uint8_t> deviceDescriptor()
    {
        return {18, 1, 0, 2, 0, 0, 0, 64, 0x1D, 0x5E, 0x72, 0x0B, 0x59, 0, 1, 2, 3, 1};
    }
    static std::vector<std::uint8_t> configDescriptor()
    {
        // One DFU-mode interface, manifestation tolerant, blocks of 64 bytes.
        return {9,    2, 27, 0, 1, 1,    0,    0x80, 50, 9,  4, 0,    0,   0,
                0xFE, 1, 2,  0, 9, 0x21, 0x0D, 10,   0,  64, 0, 0x10, 0x01};
    }
    static Reply standard(const ControlSetup& setup)
    {
        switch (setup.wValue >> 8) {
        case 1:
            return {UsbStatus::success, deviceDescriptor()};
        case 2:
            return {UsbStatus::success, configDescriptor()};
        case 3:
            return {UsbStatus::success, {4, 3, 0x09, 0x04}};
        default:
            return {};
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t ids_ = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InstantClock clock;
    os::ScopedClock scoped(clock);
    ReplyHost host(data, size);
    os::usb::UsbHost* previous = os::usb::installHost(&host);
    {
        VT::VHL2::DFUDevice device;
        const auto paths = os::usb::listDeviceInterfaces(os::usb::interfaceClass::dfuDriver);
        if (paths.empty() || !device.open({paths[0]}))
            std::abort();

        std::uint32_t revision = 0xDEAD;
        if (device.readRevision(1, revision) ? host.lastLength < 2 || revision > 0xFFFF : revision != 0xDEAD)
            std::abort();

        VT::VHL2::DFUStatus status;
        status.bState = 0xEE;
        if (device.getStatus(status) ? host.lastLength < 6 : status.bState != 0xEE)
            std::abort();
        std::uint8_t state = 0xEE;
        if (device.getState(state) ? host.lastLength < 1 : state != 0xEE)
            std::abort();

        std::vector<std::uint8_t> image(200, 0xA5);
        const os::Clock::TimePoint start = clock.now();
        const bool ok = device.download(image.data(), static_cast<std::uint32_t>(image.size()), status);
        // Every way through ends, and within the bounds the download sets itself.
        if (clock.now() - start > std::chrono::hours(1))
            std::abort();
        if (ok && status.bStatus != 0)
            std::abort();
        device.writeVendorData(image.data(), static_cast<std::uint32_t>(image.size()), 0);
        device.leaveDfuMode();
    }
    os::usb::installHost(previous);
    return 0;
}
