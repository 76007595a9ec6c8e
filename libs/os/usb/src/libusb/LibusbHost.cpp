// The USB host on real hardware: devices are listed and followed through libudev (sysfs gives
// their descriptors without opening them), and driven through libusb's asynchronous transfers.
#include <libudev.h>
#include <libusb.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "common/HostFactories.h"
#include "libusb/LibusbErrors.h"
#include "os/core/Clock.h"
#include "os/usb/Descriptors.h"
#include "os/usb/PlaceholderFirmware.h"
#include "os/usb/UsbHost.h"

namespace os::usb {
namespace {
constexpr unsigned transferTimeoutMs = 5000;  // a bound for requests nobody cancels
constexpr const char* ruleHint =
    "install udev/70-vt-firmware-updater.rules (TAG+=\"uaccess\") and plug the device in again";

std::string portName(libusb_device* d)
{
    std::uint8_t ports[8];
    const int n = libusb_get_port_numbers(d, ports, sizeof ports);
    const int bus = libusb_get_bus_number(d);
    if (n <= 0) {
        return "usb" + std::to_string(bus);
    }
    std::string s = std::to_string(bus);
    for (int i = 0; i < n; ++i) {
        s += i == 0 ? '-' : '.';
        s += std::to_string(ports[i]);
    }
    return s;
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The device as sysfs describes it; false when its descriptors cannot be read.
bool describe(udev_device* dev, UsbDeviceInfo& info)
{
    const char* syspath = udev_device_get_syspath(dev);
    const char* sysname = udev_device_get_sysname(dev);
    if (syspath == nullptr || sysname == nullptr) {
        return false;
    }
    const char* active = udev_device_get_sysattr_value(dev, "bConfigurationValue");
    const auto raw = splitSysfsDescriptors(readFile(std::string(syspath) + "/descriptors"),
                                           static_cast<std::uint8_t>(active ? std::atoi(active) : 0));
    if (!raw) {
        return false;
    }
    info.port = sysname;
    info.deviceDescriptor = raw->device;
    info.configDescriptor = raw->config;
    return true;
}

class LibusbHost;

class LibusbHandle final : public UsbDeviceHandle, public std::enable_shared_from_this<LibusbHandle> {
public:
    LibusbHandle(LibusbHost& host, libusb_device_handle* handle, std::string port)
        : host_(host),
          handle_(handle),
          port_(std::move(port))
    {
    }
    ~LibusbHandle() override
    {
        for (int i : claimed_) {
            libusb_release_interface(handle_, i);
        }
        libusb_close(handle_);
    }

    std::uint64_t submitControl(const ControlSetup& setup, TransferBuffer buffer, TransferDone done) override;
    std::uint64_t submitReset(TransferDone done) override;
    void cancel(std::uint64_t id) override;

private:
    struct InFlight {
        std::shared_ptr<LibusbHandle> self;
        std::uint64_t id;
        TransferBuffer buffer;
        std::vector<unsigned char> wire;
        TransferDone done;
    };
    static void LIBUSB_CALL onTransfer(libusb_transfer* t);
    UsbStatus claimFor(const ControlSetup& setup);

    LibusbHost& host_;
    libusb_device_handle* handle_;
    std::string port_;
    std::mutex m_;
    std::set<int> claimed_;                           // under m_
    std::map<std::uint64_t, libusb_transfer*> live_;  // under m_
};

class LibusbHost final : public UsbHost {
public:
    LibusbHost()
    {
        if (int e = libusb_init(&ctx_); e != LIBUSB_SUCCESS) {
            std::fprintf(stderr, "vt-usb: libusb cannot start (%s); no USB device can be opened\n",
                         libusb_error_name(e));
            ctx_ = nullptr;
        }
    }

    bool listDevices(std::vector<UsbDeviceInfo>& devices, UsbStatus& error) override
    {
        devices.clear();
        udev* u = udev_new();
        if (u == nullptr) {
            error = UsbStatus::ioError;
            return false;
        }
        udev_enumerate* e = udev_enumerate_new(u);
        udev_enumerate_add_match_subsystem(e, "usb");
        udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device");
        udev_enumerate_scan_devices(e);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
        {
            udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
            UsbDeviceInfo info;
            if (dev != nullptr && describe(dev, info)) {
                remember(udev_device_get_syspath(dev), info);
                devices.push_back(std::move(info));
            }
            if (dev != nullptr) {
                udev_device_unref(dev);
            }
        }
        udev_enumerate_unref(e);
        udev_unref(u);
        std::sort(devices.begin(), devices.end(),
                  [](const auto& a, const auto& b) { return a.port < b.port; });
        error = UsbStatus::success;
        return true;
    }

    std::shared_ptr<UsbDeviceHandle> open(const std::string& port, UsbStatus& error) override
    {
        if (ctx_ == nullptr) {
            error = UsbStatus::ioError;
            return nullptr;
        }
        std::lock_guard<std::mutex> g(openMutex_);
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx_, &list);
        if (n < 0) {
            error = fromLibusbError(static_cast<int>(n));
            return nullptr;
        }
        std::shared_ptr<UsbDeviceHandle> result;
        error = UsbStatus::noDevice;
        for (ssize_t i = 0; i < n; ++i) {
            if (portName(list[i]) != port) {
                continue;
            }
            // The address changes when the device enumerates anew: a handle of the one before is stale.
            const std::string key = port + "@" + std::to_string(libusb_get_device_address(list[i]));
            if (auto live = handles_[key].lock()) {
                result = live;
                error = UsbStatus::success;
                break;
            }
            libusb_device_handle* h = nullptr;
            const int e = libusb_open(list[i], &h);
            if (e != LIBUSB_SUCCESS) {
                error = fromLibusbError(e);
                libusb_device_descriptor d{};
                libusb_get_device_descriptor(list[i], &d);
                if (e == LIBUSB_ERROR_ACCESS) {
                    std::fprintf(stderr,
                                 "vt-usb: cannot open USB device %s (%04x:%04x): permission denied; %s\n",
                                 port.c_str(), d.idVendor, d.idProduct, ruleHint);
                } else {
                    std::fprintf(stderr, "vt-usb: cannot open USB device %s (%04x:%04x): %s\n", port.c_str(),
                                 d.idVendor, d.idProduct, libusb_error_name(e));
                }
                break;
            }
            auto handle = std::make_shared<LibusbHandle>(*this, h, port);
            handles_[key] = handle;
            result = handle;
            error = UsbStatus::success;
            break;
        }
        libusb_free_device_list(list, 1);
        if (result) {
            startEvents();
        }
        return result;
    }

    void setHotplugSink(HotplugSink sink) override
    {
        std::lock_guard<std::recursive_mutex> g(sinkMutex_);
        sink_ = std::move(sink);
        if (sink_ && !monitorStarted_) {
            monitorStarted_ = true;
            // Receiving before the call returns: a device plugged in right after it is not missed.
            udev* u = udev_new();
            udev_monitor* mon = u ? udev_monitor_new_from_netlink(u, "udev") : nullptr;
            if (mon == nullptr ||
                udev_monitor_filter_add_match_subsystem_devtype(mon, "usb", "usb_device") < 0 ||
                udev_monitor_enable_receiving(mon) < 0) {
                std::fprintf(stderr,
                             "vt-usb: no udev monitor; device arrivals and removals are not followed\n");
                if (mon != nullptr) {
                    udev_monitor_unref(mon);
                }
                if (u != nullptr) {
                    udev_unref(u);
                }
                return;
            }
            // The monitor and its udev context live as long as the process, like the host.
            monitor_ = std::thread([this, mon] { watch(mon); });
        }
    }

    // Resets block in the kernel, and handles may not be closed on the event thread: both run on
    // a thread of their own, one after the other.
    void postReset(std::function<void()> job)
    {
        std::lock_guard<std::mutex> g(resetMutex_);
        resets_.push_back(std::move(job));
        if (!resetThread_.joinable()) {
            resetThread_ = std::thread([this] { runResets(); });
        }
        resetCv_.notify_one();
    }

private:
    void remember(const char* syspath, const UsbDeviceInfo& info)
    {
        if (syspath != nullptr) {
            std::lock_guard<std::mutex> g(knownMutex_);
            known_[syspath] = info;
        }
    }

    void startEvents()
    {
        std::call_once(eventsStarted_, [this] {
            events_ = std::thread([this] {
                for (;;) {
                    timeval tv{0, 200000};
                    // Blocked in poll() on the usbfs nodes, where a virtual clock cannot see.
                    ScopedClockIdle idle;
                    libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
                }
            });
        });
    }

    void runResets()
    {
        std::unique_lock<std::mutex> lk(resetMutex_);
        for (;;) {
            {
                ScopedClockIdle idle;
                resetCv_.wait(lk, [this] { return !resets_.empty(); });
            }
            auto job = std::move(resets_.front());
            resets_.erase(resets_.begin());
            lk.unlock();
            job();
            // What the job holds (a handle's last reference, whose close takes libusb's event lock)
            // goes before the queue's lock is taken again: the event thread posts under that lock.
            job = nullptr;
            lk.lock();
        }
    }

    void watch(udev_monitor* mon)
    {
        pollfd fd{udev_monitor_get_fd(mon), POLLIN, 0};
        for (;;) {
            int ready = 0;
            {
                ScopedClockIdle idle;
                ready = ::poll(&fd, 1, -1);
            }
            if (ready <= 0) {
                continue;
            }
            udev_device* dev = udev_monitor_receive_device(mon);
            if (dev == nullptr) {
                continue;
            }
            const char* action = udev_device_get_action(dev);
            const char* syspath = udev_device_get_syspath(dev);
            UsbDeviceInfo info;
            bool arrived = false;
            bool report = false;
            if (action != nullptr && std::strcmp(action, "add") == 0 && describe(dev, info)) {
                remember(syspath, info);
                arrived = true;
                report = true;
            } else if (action != nullptr && std::strcmp(action, "remove") == 0 && syspath != nullptr) {
                std::lock_guard<std::mutex> g(knownMutex_);
                if (auto it = known_.find(syspath); it != known_.end()) {
                    info = it->second;
                    known_.erase(it);
                    report = true;
                }
            }
            udev_device_unref(dev);
            if (report) {
                std::lock_guard<std::recursive_mutex> g(sinkMutex_);
                const HotplugSink current = sink_;
                if (current) {
                    current(info, arrived);
                }
            }
        }
    }

    libusb_context* ctx_ = nullptr;
    std::mutex openMutex_;
    std::map<std::string, std::weak_ptr<LibusbHandle>> handles_;
    std::mutex knownMutex_;
    std::map<std::string, UsbDeviceInfo> known_;  // by syspath, so that removals can be described
    std::once_flag eventsStarted_;
    std::thread events_;
    std::recursive_mutex sinkMutex_;
    HotplugSink sink_;
    bool monitorStarted_ = false;  // under sinkMutex_
    std::thread monitor_;
    std::mutex resetMutex_;
    std::condition_variable resetCv_;
    std::vector<std::function<void()>> resets_;
    std::thread resetThread_;
};

std::atomic<std::uint64_t> gNextTransfer{0};

UsbStatus LibusbHandle::claimFor(const ControlSetup& setup)
{
    if ((setup.bmRequestType & 0x1F) != 1) {
        return UsbStatus::success;
    }
    const int number = setup.wIndex & 0xFF;
    std::lock_guard<std::mutex> g(m_);
    if (claimed_.count(number) != 0) {
        return UsbStatus::success;
    }
    const int e = libusb_claim_interface(handle_, number);
    if (e != LIBUSB_SUCCESS) {
        // Without the interface no request to it can go out: say why rather than fail silently.
        std::fprintf(stderr, "vt-usb: cannot claim interface %d of the USB device at %s: %s%s%s\n", number,
                     port_.c_str(), libusb_error_name(e), e == LIBUSB_ERROR_ACCESS ? "; " : "",
                     e == LIBUSB_ERROR_ACCESS
                         ? ruleHint
                         : (e == LIBUSB_ERROR_BUSY ? " (held by another program or a kernel driver)" : ""));
        return fromLibusbError(e);
    }
    claimed_.insert(number);
    return UsbStatus::success;
}

std::uint64_t LibusbHandle::submitControl(const ControlSetup& setup, TransferBuffer buffer, TransferDone done)
{
    const std::uint64_t id = ++gNextTransfer;
    if (placeholderFirmwareDeclared() && isFirmwareWrite(setup)) {
        std::fprintf(
            stderr,
            "vt-usb: refusing to write firmware to the device at %s: this build carries placeholder images, "
            "not the real firmware (build with VT_FIRMWARE_MAIN_IMAGE and VT_FIRMWARE_SECONDARY_IMAGE)\n",
            port_.c_str());
        done(UsbStatus::accessDenied, 0);
        return id;
    }
    if (const UsbStatus claim = claimFor(setup); claim != UsbStatus::success) {
        done(claim, 0);
        return id;
    }
    auto ctx = new InFlight{shared_from_this(), id, std::move(buffer), {}, std::move(done)};
    ctx->wire.resize(LIBUSB_CONTROL_SETUP_SIZE + setup.wLength);
    libusb_fill_control_setup(ctx->wire.data(), setup.bmRequestType, setup.bRequest, setup.wValue,
                              setup.wIndex, setup.wLength);
    if (!setup.deviceToHost() && ctx->buffer) {
        std::copy_n(ctx->buffer->begin(), std::min<std::size_t>(setup.wLength, ctx->buffer->size()),
                    ctx->wire.begin() + LIBUSB_CONTROL_SETUP_SIZE);
    }
    libusb_transfer* t = libusb_alloc_transfer(0);
    if (t == nullptr) {
        TransferDone d = std::move(ctx->done);
        delete ctx;
        d(UsbStatus::noMemory, 0);
        return id;
    }
    libusb_fill_control_transfer(t, handle_, ctx->wire.data(), &LibusbHandle::onTransfer, ctx,
                                 transferTimeoutMs);
    {
        std::lock_guard<std::mutex> g(m_);
        live_[id] = t;
    }
    if (const int e = libusb_submit_transfer(t); e != LIBUSB_SUCCESS) {
        {
            std::lock_guard<std::mutex> g(m_);
            live_.erase(id);
        }
        libusb_free_transfer(t);
        TransferDone d = std::move(ctx->done);
        delete ctx;
        d(fromLibusbError(e), 0);
    }
    return id;
}

void LIBUSB_CALL LibusbHandle::onTransfer(libusb_transfer* t)
{
    std::unique_ptr<InFlight> ctx(static_cast<InFlight*>(t->user_data));
    const UsbStatus status = fromTransferStatus(t->status);
    std::uint32_t n = 0;
    if (status == UsbStatus::success && t->actual_length > 0) {
        n = static_cast<std::uint32_t>(t->actual_length);
        const auto* setup = libusb_control_transfer_get_setup(t);
        if ((setup->bmRequestType & 0x80) != 0 && ctx->buffer) {
            n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(ctx->buffer->size()));
            std::copy_n(libusb_control_transfer_get_data(t), n, ctx->buffer->begin());
        }
    }
    {
        std::lock_guard<std::mutex> g(ctx->self->m_);
        ctx->self->live_.erase(ctx->id);
    }
    libusb_free_transfer(t);
    ctx->done(status, n);
    // What the transfer holds (its completion's captures too) may be the handle's last reference,
    // and closing a handle on the event thread deadlocks: libusb keeps its list of open devices
    // locked while completions run. It all goes on the host's own thread.
    LibusbHost& host = ctx->self->host_;
    host.postReset([held = std::shared_ptr<InFlight>(std::move(ctx))]() mutable { held.reset(); });
}

void LibusbHandle::cancel(std::uint64_t id)
{
    std::lock_guard<std::mutex> g(m_);
    if (auto it = live_.find(id); it != live_.end()) {
        libusb_cancel_transfer(it->second);
    }
}

std::uint64_t LibusbHandle::submitReset(TransferDone done)
{
    const std::uint64_t id = ++gNextTransfer;
    auto self = shared_from_this();
    host_.postReset([self, done = std::move(done)] {
        const int e = libusb_reset_device(self->handle_);
        done(fromLibusbError(e), 0);
    });
    return id;
}
}  // namespace

UsbHost* makeHardwareHost() { return new LibusbHost(); }

}  // namespace os::usb
