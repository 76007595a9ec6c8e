#include "testbed/KernelTestbed.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <umockdev.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

#include "os/core/LittleEndian.h"
#include "testbed/Preload.h"
#include "testbed/UsbfsNode.h"

namespace usbtest {
namespace {
constexpr const char* controllerPath = "/devices/pci0000:00/0000:00:14.0";
constexpr const char* rootHubPath = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr const char* hubPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-4";
constexpr const char* devicePath = "/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2";
constexpr const char* busPort = "sim-1";  // the scenario's first device, the one the testbed holds
constexpr int firstDevnum = 3;            // 1 and 2 are the hubs'
constexpr int lastDevnum = 127;

std::string hex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string format(const char* f, unsigned a, unsigned b = 0, unsigned c = 0)
{
    std::string out(static_cast<std::size_t>(std::snprintf(nullptr, 0, f, a, b, c)), '\0');
    std::snprintf(out.data(), out.size() + 1, f, a, b, c);
    return out;
}

// A device as umockdev's record format describes it: sysfs attributes (A, binary H) and udev
// properties (E) of a usb_device on bus 1, with the values the kernel derives from its descriptors.
std::string deviceRecord(const char* path, const std::string& sysname, int devnum,
                         std::span<const std::uint8_t> device, std::span<const std::uint8_t> config)
{
    const unsigned vendor = os::readLe16(device.data() + 8);
    const unsigned product = os::readLe16(device.data() + 10);
    const unsigned release = os::readLe16(device.data() + 12);
    const auto dash = sysname.find('-');
    const std::string devpath = dash == std::string::npos ? "0" : sysname.substr(dash + 1);
    std::vector<std::uint8_t> all(device.begin(), device.end());
    all.insert(all.end(), config.begin(), config.end());
    std::string r = std::string("P: ") + path + "\n";
    r += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
    r += format("E: DEVNAME=/dev/bus/usb/001/%03u\n", static_cast<unsigned>(devnum));
    r += format("E: BUSNUM=001\nE: DEVNUM=%03u\nE: MAJOR=189\nE: MINOR=%u\n", static_cast<unsigned>(devnum),
                static_cast<unsigned>(devnum - 1));
    r += format("E: PRODUCT=%x/%x/%x\n", vendor, product, release);
    r += format("E: TYPE=%u/%u/%u\n", device[4], device[5], device[6]);
    r += format("A: busnum=1\\n\nA: devnum=%u\\n\n", static_cast<unsigned>(devnum));
    r += "A: devpath=" + devpath + "\\n\n";
    r +=
        format("A: idVendor=%04x\\n\nA: idProduct=%04x\\n\nA: bcdDevice=%04x\\n\n", vendor, product, release);
    r += format("A: bDeviceClass=%02x\\n\nA: bMaxPacketSize0=%u\\n\nA: bNumConfigurations=%u\\n\n", device[4],
                device[7], device[17]);
    if (config.size() >= 9) {
        r += format("A: bConfigurationValue=%u\\n\nA: bNumInterfaces=%2u\\n\n", config[5], config[4]);
    }
    r += "A: speed=480\\n\nA: version= 2.00\\n\n";
    r += "H: descriptors=" + hex(all) + "\n";
    return r;
}

// A hub of 4 ports: its device descriptor, for vendor/product/release, and its configuration.
std::vector<std::uint8_t> hubDevice(std::uint16_t vendor, std::uint16_t product, std::uint16_t release)
{
    return {18,
            1,
            0x00,
            0x02,
            9,
            0,
            1,
            64,
            static_cast<std::uint8_t>(vendor),
            static_cast<std::uint8_t>(vendor >> 8),
            static_cast<std::uint8_t>(product),
            static_cast<std::uint8_t>(product >> 8),
            static_cast<std::uint8_t>(release),
            static_cast<std::uint8_t>(release >> 8),
            0,
            0,
            0,
            1};
}
const std::vector<std::uint8_t> hubConfig{9, 2, 25,   0, 1, 1, 0, 0xE0, 0,  //
                                          9, 4, 0,    0, 1, 9, 0, 0,    0,  //
                                          7, 5, 0x81, 3, 1, 0, 12};

// The process's testbed, made at first use and kept to the end: the hardware host (made after it)
// keeps its udev monitor and libusb context in it for the life of the process.
struct Kernel {
    UMockdevTestbed* testbed = nullptr;
    std::string root;
    std::mutex m;  // serialises changes of the testbed
    int nextDevnum = firstDevnum;
    // Never dropped: libusb may keep a node open after its device left.
    std::vector<std::shared_ptr<UsbfsNode>> nodes;

    static Kernel& get()
    {
        static Kernel* kernel = new Kernel();
        return *kernel;
    }

private:
    Kernel()
    {
        requireUmockdevPreload();
        testbed = umockdev_testbed_new();
        gchar* dir = umockdev_testbed_get_root_dir(testbed);
        root = dir;
        g_free(dir);
        std::filesystem::create_directories(root + "/dev/bus/usb/001");
        GError* error = nullptr;
        const std::string hubs =
            std::string("P: ") + controllerPath + "\nE: SUBSYSTEM=pci\n\n" +
            deviceRecord(rootHubPath, "usb1", 1, hubDevice(0x1D6B, 0x0002, 0x0601), hubConfig) + "\n" +
            deviceRecord(hubPath, "1-4", 2, hubDevice(0x0424, 0x2514, 0x0BB3), hubConfig);
        if (!umockdev_testbed_add_from_string(testbed, hubs.c_str(), &error)) {
            std::fprintf(stderr, "testbed: cannot add the hubs: %s\n",
                         error != nullptr ? error->message : "?");
            std::exit(2);
        }
        std::atexit([] { std::filesystem::remove_all(Kernel::get().root); });
    }
};
}  // namespace

struct KernelTestbed::Impl {
    Kernel& kernel = Kernel::get();
    os::usb::SimulatedBus* bus = nullptr;
    mutable std::mutex m;
    std::condition_variable cv;
    std::shared_ptr<UsbfsNode> node;                // under m
    std::vector<std::shared_ptr<UsbfsNode>> nodes;  // every enumeration's, under m
    int enumerations = 0;                           // under m
    unsigned mode = 0664;                           // under m

    // A new enumeration of the device: a new address, node and sysfs entry, and a udev add event.
    void arrive(const os::usb::UsbDeviceInfo& device)
    {
        std::lock_guard<std::mutex> k(kernel.m);
        if (current()) {
            depart();
        }
        const int devnum = kernel.nextDevnum;
        kernel.nextDevnum = devnum == lastDevnum ? firstDevnum : devnum + 1;
        const std::string devnode = format("/dev/bus/usb/001/%03u", static_cast<unsigned>(devnum));
        os::usb::SimulatedBus* onBus = bus;
        const std::string port = device.port;
        unsigned nodeMode = 0;
        {
            std::lock_guard<std::mutex> g(m);
            nodeMode = mode;
        }
        // The opener is dropped when the node is disconnected, before the bus goes.
        auto fresh = std::make_shared<UsbfsNode>(
            kernel.testbed, devnode, kernel.root + devnode, device,
            [onBus, port]() -> std::shared_ptr<os::usb::UsbDeviceHandle> {
                os::usb::UsbStatus status = os::usb::UsbStatus::success;
                return onBus->host().open(port, status);
            },
            nodeMode);
        kernel.nodes.push_back(fresh);
        {
            // Before the add event: whoever it reaches finds the enumeration counted.
            std::lock_guard<std::mutex> g(m);
            node = fresh;
            nodes.push_back(fresh);
            ++enumerations;
            cv.notify_all();
        }
        GError* error = nullptr;
        const std::string record = deviceRecord(devicePath, KernelTestbed::port, devnum,
                                                device.deviceDescriptor, device.configDescriptor);
        if (!umockdev_testbed_add_from_string(kernel.testbed, record.c_str(), &error)) {
            std::fprintf(stderr, "testbed: cannot add the device: %s\n",
                         error != nullptr ? error->message : "?");
            g_clear_error(&error);
        }
    }

    // Under kernel.m: the device left. As in the kernel, its node refuses first and it is gone
    // from enumerations before udev tells of the removal.
    void depart()
    {
        std::shared_ptr<UsbfsNode> gone;
        {
            std::lock_guard<std::mutex> g(m);
            gone = node;
        }
        if (!gone) {
            return;
        }
        gone->disconnect();
        std::filesystem::remove(kernel.root + "/sys/bus/usb/devices/" + KernelTestbed::port);
        const std::string syspath = std::string("/sys") + devicePath;
        umockdev_testbed_uevent(kernel.testbed, syspath.c_str(), "remove");
        umockdev_testbed_remove_device(kernel.testbed, syspath.c_str());
        std::lock_guard<std::mutex> g(m);
        node.reset();
        cv.notify_all();
    }

    std::shared_ptr<UsbfsNode> current() const
    {
        std::lock_guard<std::mutex> g(m);
        return node;
    }

    UsbfsNode::Counts counts() const
    {
        std::lock_guard<std::mutex> g(m);
        UsbfsNode::Counts all;
        for (const auto& n : nodes) {
            const auto c = n->counts();
            all.submitted += c.submitted;
            all.discarded += c.discarded;
            all.resets += c.resets;
        }
        return all;
    }
};

KernelTestbed::KernelTestbed(std::string_view scenario) : impl_(std::make_shared<Impl>())
{
    bus_ = std::make_unique<os::usb::SimulatedBus>(scenario);
    // The bus is the wire only: the driver layer talks to the hardware host above the testbed.
    os::usb::installHost(nullptr);
    impl_->bus = bus_.get();
    std::weak_ptr<Impl> weak = impl_;
    bus_->host().setHotplugSink([weak](const os::usb::UsbDeviceInfo& device, bool arrived) {
        if (auto impl = weak.lock(); impl && device.port == busPort) {
            if (arrived) {
                impl->arrive(device);
            } else {
                std::lock_guard<std::mutex> k(impl->kernel.m);
                impl->depart();
            }
        }
    });
    // A device present from the start enumerates now.
    std::vector<os::usb::UsbDeviceInfo> devices;
    os::usb::UsbStatus status = os::usb::UsbStatus::success;
    if (bus_->host().listDevices(devices, status)) {
        for (const auto& d : devices) {
            if (d.port == busPort) {
                impl_->arrive(d);
            }
        }
    }
}

KernelTestbed::~KernelTestbed()
{
    bus_->host().setHotplugSink({});
    {
        std::lock_guard<std::mutex> k(impl_->kernel.m);
        impl_->depart();
    }
    bus_.reset();
}

std::string KernelTestbed::devnode() const
{
    auto n = impl_->current();
    return n ? n->devnode() : std::string();
}

int KernelTestbed::enumerations() const
{
    std::lock_guard<std::mutex> g(impl_->m);
    return impl_->enumerations;
}

bool KernelTestbed::waitFor(bool present, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lk(impl_->m);
    return impl_->cv.wait_for(lk, limit, [&] { return (impl_->node != nullptr) == present; });
}

void KernelTestbed::setNodeMode(unsigned mode)
{
    std::shared_ptr<UsbfsNode> n;
    {
        std::lock_guard<std::mutex> g(impl_->m);
        impl_->mode = mode;
        n = impl_->node;
    }
    if (n) {
        n->setMode(mode);
    }
}

std::uint32_t KernelTestbed::submittedUrbs() const { return impl_->counts().submitted; }
std::uint32_t KernelTestbed::discardedUrbs() const { return impl_->counts().discarded; }
std::uint32_t KernelTestbed::resets() const { return impl_->counts().resets; }

namespace {
constexpr std::uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
}

PermissionBitsEnforced::PermissionBitsEnforced()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return;
    }
    saved_[0] = data[0].effective;
    saved_[1] = data[1].effective;
    if ((data[0].effective & overrides) == 0) {
        return;
    }
    data[0].effective &= ~overrides;
    // The raw call: it changes the calling thread alone, where the C library's would change all.
    changed_ = syscall(SYS_capset, &header, data) == 0;
}

PermissionBitsEnforced::~PermissionBitsEnforced()
{
    if (!changed_) {
        return;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) == 0) {
        data[0].effective = saved_[0];
        data[1].effective = saved_[1];
        syscall(SYS_capset, &header, data);
    }
}

}  // namespace usbtest
