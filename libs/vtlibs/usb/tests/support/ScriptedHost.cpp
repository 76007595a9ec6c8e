#include "support/ScriptedHost.h"

#include <algorithm>
#include <iterator>

namespace VT::VHL2::testing {
namespace {
using os::usb::ControlSetup;
using os::usb::UsbStatus;

void put16(std::vector<std::uint8_t>& v, std::uint16_t x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}

std::vector<std::uint8_t> configWith(const std::vector<std::uint8_t>& body, std::uint8_t interfaces)
{
    // Sized once: growing a nine-byte vector by insert trips an optimised GCC 12 bounds warning.
    std::vector<std::uint8_t> c(9 + body.size());
    const std::uint8_t head[9] = {9, 2, 0, 0, interfaces, 1, 0, 0x80, 50};
    std::copy(std::begin(head), std::end(head), c.begin());
    std::copy(body.begin(), body.end(), c.begin() + 9);
    c[2] = static_cast<std::uint8_t>(c.size());
    c[3] = static_cast<std::uint8_t>(c.size() >> 8);
    return c;
}

std::vector<std::uint8_t> stringDescriptor(const std::string& text)
{
    std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * text.size()), 3};
    for (char c : text)
        put16(d, static_cast<unsigned char>(c));
    return d;
}

class Handle final : public os::usb::UsbDeviceHandle {
public:
    Handle(ScriptedHost& host, std::string port) : host_(host), port_(std::move(port)) {}
    std::uint64_t submitControl(const ControlSetup& setup, os::usb::TransferBuffer buffer,
                                os::usb::TransferDone done) override
    {
        return host_.control(port_, setup, buffer, done);
    }
    std::uint64_t submitReset(os::usb::TransferDone done) override { return host_.reset(port_, done); }
    void cancel(std::uint64_t) override {}

private:
    ScriptedHost& host_;
    std::string port_;
};
}  // namespace

std::vector<std::uint8_t> deviceDescriptor(std::uint16_t vendorId, std::uint16_t productId,
                                           std::uint16_t bcdDevice, bool withSerial)
{
    std::vector<std::uint8_t> d{18, 1};
    put16(d, 0x0200);
    d.insert(d.end(), {0, 0, 0, 64});
    put16(d, vendorId);
    put16(d, productId);
    put16(d, bcdDevice);
    d.insert(d.end(), {1, 2, static_cast<std::uint8_t>(withSerial ? 3 : 0), 1});
    return d;
}

std::vector<std::uint8_t> dfuConfig(std::uint8_t protocol, std::uint8_t bmAttributes,
                                    std::uint16_t wDetachTimeOut, std::uint16_t wTransferSize)
{
    std::vector<std::uint8_t> body{9, 4, 0, 0, 0, 0xFE, 1, protocol, 0, 9, 0x21, bmAttributes};
    put16(body, wDetachTimeOut);
    put16(body, wTransferSize);
    put16(body, 0x0110);
    return configWith(body, 1);
}

std::vector<std::uint8_t> bulkOnlyConfig()
{
    return configWith({9, 4, 0, 0, 2, 0xFF, 0, 0, 0, 7, 5, 0x02, 2, 64, 0, 0, 7, 5, 0x82, 2, 64, 0, 0}, 1);
}

ScriptedDevice targetDevice(bool updateMode, const std::string& serial, std::uint16_t bcdDevice,
                            std::uint8_t bmAttributes, std::uint16_t wDetachTimeOut,
                            std::uint16_t wTransferSize)
{
    ScriptedDevice d;
    d.deviceDescriptor = deviceDescriptor(0x5E1D, updateMode ? 0x0B72 : 0x0B70, bcdDevice, !serial.empty());
    d.configDescriptor = dfuConfig(updateMode ? 2 : 1, bmAttributes, wDetachTimeOut, wTransferSize);
    d.strings = {{1, "VT"}, {2, "Q7"}};
    if (!serial.empty())
        d.strings[3] = serial;
    return d;
}

ScriptedReply dfuStatusReply(std::uint8_t bStatus, std::uint32_t bwPollTimeout, std::uint8_t bState)
{
    return {UsbStatus::success,
            {bStatus, static_cast<std::uint8_t>(bwPollTimeout), static_cast<std::uint8_t>(bwPollTimeout >> 8),
             static_cast<std::uint8_t>(bwPollTimeout >> 16), bState, 0}};
}

ScriptedHost::ScriptedHost() : previous_(os::usb::installHost(this)) {}

ScriptedHost::~ScriptedHost() { os::usb::installHost(previous_); }

void ScriptedHost::setDevices(std::vector<ScriptedDevice> devices)
{
    setPresence([devices = std::move(devices)](os::Clock::TimePoint) { return devices; });
}

void ScriptedHost::setPresence(Presence presence)
{
    std::lock_guard<std::mutex> g(mutex_);
    presence_ = std::move(presence);
}

void ScriptedHost::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> g(mutex_);
    handler_ = std::move(handler);
}

void ScriptedHost::setResetHandler(ResetHandler handler)
{
    std::lock_guard<std::mutex> g(mutex_);
    resetHandler_ = std::move(handler);
}

std::vector<ScriptedRequest> ScriptedHost::requests() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return requests_;
}

std::vector<ScriptedRequest> ScriptedHost::classAndVendorRequests() const
{
    std::vector<ScriptedRequest> out;
    for (const auto& r : requests())
        if (!r.reset && ((r.setup.bmRequestType >> 5) & 3) != 0)
            out.push_back(r);
    return out;
}

std::vector<os::Clock::TimePoint> ScriptedHost::listings() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return listings_;
}

void ScriptedHost::clearRecord()
{
    std::lock_guard<std::mutex> g(mutex_);
    requests_.clear();
    listings_.clear();
}

bool ScriptedHost::present(const std::string& port, ScriptedDevice& device)
{
    Presence presence;
    {
        std::lock_guard<std::mutex> g(mutex_);
        presence = presence_;
    }
    if (!presence)
        return false;
    for (auto& d : presence(os::Clock::current().now())) {
        if (d.port == port) {
            device = std::move(d);
            return true;
        }
    }
    return false;
}

bool ScriptedHost::listDevices(std::vector<os::usb::UsbDeviceInfo>& devices, UsbStatus& error)
{
    Presence presence;
    const os::Clock::TimePoint now = os::Clock::current().now();
    {
        std::lock_guard<std::mutex> g(mutex_);
        presence = presence_;
        listings_.push_back(now);
    }
    devices.clear();
    if (presence)
        for (const auto& d : presence(now))
            devices.push_back({d.port, d.deviceDescriptor, d.configDescriptor});
    error = UsbStatus::success;
    return true;
}

std::shared_ptr<os::usb::UsbDeviceHandle> ScriptedHost::open(const std::string& port, UsbStatus& error)
{
    ScriptedDevice device;
    if (!present(port, device)) {
        error = UsbStatus::noDevice;
        return nullptr;
    }
    error = UsbStatus::success;
    return std::make_shared<Handle>(*this, port);
}

std::uint64_t ScriptedHost::control(const std::string& port, const ControlSetup& setup,
                                    const os::usb::TransferBuffer& buffer, const os::usb::TransferDone& done)
{
    ScriptedDevice device;
    ScriptedReply reply;
    std::vector<std::uint8_t> out;
    if (!setup.deviceToHost() && buffer)
        out.assign(buffer->begin(), buffer->begin() + std::min<std::size_t>(setup.wLength, buffer->size()));

    const bool standard = ((setup.bmRequestType >> 5) & 3) == 0;
    if (!present(port, device)) {
        reply.status = UsbStatus::noDevice;
    } else if (standard && setup.bmRequestType == 0x80 && setup.bRequest == 6) {
        const std::uint8_t type = static_cast<std::uint8_t>(setup.wValue >> 8);
        const std::uint8_t index = static_cast<std::uint8_t>(setup.wValue);
        if (type == 1) {
            reply.data = device.deviceDescriptor;
        } else if (type == 2) {
            reply.data = device.configDescriptor;
        } else if (type == 3 && index == 0) {
            reply.data = {4, 3, 0x09, 0x04};
        } else if (type == 3 && device.strings.count(index)) {
            reply.data = stringDescriptor(device.strings[index]);
        } else {
            reply.status = UsbStatus::stall;
        }
    } else {
        Handler handler;
        {
            std::lock_guard<std::mutex> g(mutex_);
            requests_.push_back({os::Clock::current().now(), port, false, setup, out});
            handler = handler_;
        }
        reply = handler ? handler(port, setup, out) : ScriptedReply{UsbStatus::stall, {}};
    }

    std::uint32_t n = 0;
    if (reply.status == UsbStatus::success && setup.deviceToHost() && buffer) {
        n = static_cast<std::uint32_t>(
            std::min<std::size_t>({reply.data.size(), buffer->size(), setup.wLength}));
        std::copy_n(reply.data.begin(), n, buffer->begin());
    }
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        id = ++nextId_;
    }
    done(reply.status, n);
    return id;
}

std::uint64_t ScriptedHost::reset(const std::string& port, const os::usb::TransferDone& done)
{
    ResetHandler handler;
    std::uint64_t id = 0;
    {
        std::lock_guard<std::mutex> g(mutex_);
        requests_.push_back({os::Clock::current().now(), port, true, {}, {}});
        handler = resetHandler_;
        id = ++nextId_;
    }
    ScriptedDevice device;
    const UsbStatus status = !present(port, device) ? UsbStatus::noDevice
                             : handler              ? handler(port)
                                                    : UsbStatus::success;
    done(status, 0);
    return id;
}

}  // namespace VT::VHL2::testing
