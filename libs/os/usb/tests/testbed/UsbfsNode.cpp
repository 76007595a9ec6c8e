#include "testbed/UsbfsNode.h"

#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "os/core/LittleEndian.h"
#include "os/usb/Descriptors.h"

namespace usbtest {
namespace {
using os::usb::UsbStatus;

constexpr std::size_t setupSize = 8;
constexpr std::size_t page = 4096;  // one pipe buffer: what makes a full FIFO writable again

// Where the handler reads and writes a client's URBs. Sharing the client's address space, it works
// on its memory directly, as the kernel does. ThreadSanitizer cannot see the hand-over through
// umockdev's socket, though: under it the URBs travel through umockdev's copies (slower, and the
// same to the client).
#if defined(__SANITIZE_THREAD__)
constexpr bool throughCopies = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool throughCopies = true;
#else
constexpr bool throughCopies = false;
#endif
#else
constexpr bool throughCopies = false;
#endif

// The ioctl's argument as the client passed it: a pointer or a number.
gulong argumentValue(const UMockdevIoctlData* arg)
{
    gulong value = 0;
    std::memcpy(&value, arg->data,
                std::min<std::size_t>(sizeof value, static_cast<std::size_t>(arg->data_len)));
    return value;
}

// GLib hands a handler's data over to its worker thread in ways ThreadSanitizer cannot see (futexes):
// taken after the data is made and before it is used there, this lock shows it the hand-over.
std::mutex gHandOver;
void handOver() { std::lock_guard<std::mutex> g(gHandOver); }

// What the kernel reports in an URB's status for each outcome on the bus.
int urbStatus(UsbStatus s)
{
    switch (s) {
    case UsbStatus::success:
        return 0;
    case UsbStatus::stall:
        return -EPIPE;
    case UsbStatus::noDevice:
        return -ENODEV;
    case UsbStatus::overflow:
        return -EOVERFLOW;
    case UsbStatus::cancelled:
        return -ENOENT;
    default:
        return -EPROTO;
    }
}

// A reset's errno: libusb takes ENODEV for a device that enumerated anew.
int resetErrno(UsbStatus s)
{
    switch (s) {
    case UsbStatus::success:
        return 0;
    case UsbStatus::noDevice:
        return ENODEV;
    case UsbStatus::stall:
        return EPIPE;
    default:
        return EIO;
    }
}

struct DataRef {
    UMockdevIoctlData* data = nullptr;
    explicit DataRef(UMockdevIoctlData* d) : data(d) {}
    ~DataRef()
    {
        if (data != nullptr) {
            g_object_unref(data);
        }
    }
    DataRef(const DataRef&) = delete;
    DataRef& operator=(const DataRef&) = delete;
    explicit operator bool() const { return data != nullptr; }
};

UMockdevIoctlData* resolve(UMockdevIoctlData* parent, std::size_t offset, std::size_t length)
{
    GError* error = nullptr;
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(parent, offset, length, &error);
    if (error != nullptr) {
        std::fprintf(stderr, "testbed: cannot read the ioctl argument: %s\n", error->message);
        g_error_free(error);
    }
    return d;
}

void complete(UMockdevIoctlClient* client, long result, int error)
{
    umockdev_ioctl_client_complete(client, result, error);
}
}  // namespace

struct UsbfsNode::State {
    struct Urb {
        usbdevfs_urb* urb = nullptr;        // the client's, or umockdev's copy of it
        UMockdevIoctlData* data = nullptr;  // the copy, our reference (through copies only)
        UMockdevIoctlClient* client = nullptr;
        gulong address = 0;  // of the URB in the client
        std::uint64_t transfer = 0;
        bool finished = false;
    };
    struct Client {
        std::shared_ptr<os::usb::UsbDeviceHandle> device;
        std::set<unsigned> claimed;
        std::map<gulong, std::shared_ptr<Urb>> inFlight;
        std::deque<std::shared_ptr<Urb>> reapable;
    };

    mutable std::mutex m;
    Opener open;  // empty once the device left
    bool gone = false;
    std::uint32_t devnum = 0;
    std::set<unsigned> interfaces;
    std::map<UMockdevIoctlClient*, Client> clients;
    int fifo = -1;
    bool writable = false;  // a page of the FIFO is free
    Counts counts;

    ~State()
    {
        for (auto& [c, client] : clients) {
            for (auto& [a, u] : client.inFlight) {
                release(*u);
            }
            for (auto& u : client.reapable) {
                release(*u);
            }
        }
        if (fifo >= 0) {
            ::close(fifo);
        }
    }

    static void release(Urb& u)
    {
        if (u.data != nullptr) {
            g_object_unref(u.data);
            u.data = nullptr;
        }
    }

    // Under m: POLLOUT exactly while some URB waits to be reaped.
    void updateReadiness()
    {
        bool any = false;
        for (const auto& [c, client] : clients) {
            any = any || !client.reapable.empty();
        }
        if (any == writable || fifo < 0) {
            return;
        }
        std::array<char, page> buffer{};
        const ssize_t n =
            any ? ::read(fifo, buffer.data(), buffer.size()) : ::write(fifo, buffer.data(), buffer.size());
        if (n != static_cast<ssize_t>(buffer.size())) {
            std::fprintf(stderr, "testbed: the readiness FIFO of a usbdevfs node did not move a page\n");
        }
        writable = any;
    }

    Client& clientLocked(UMockdevIoctlClient* c)
    {
        auto it = clients.find(c);
        if (it == clients.end()) {
            it = clients.emplace(c, Client{}).first;
            if (open && !gone) {
                it->second.device = open();
            }
        }
        return it->second;
    }

    // A transfer ended on the bus: the URB takes its outcome and waits to be reaped.
    void finish(const std::shared_ptr<Urb>& u, const os::usb::TransferBuffer& reply, UsbStatus status,
                std::uint32_t length)
    {
        std::lock_guard<std::mutex> g(m);
        if (u->finished) {
            return;
        }
        u->finished = true;
        auto it = clients.find(u->client);
        if (it == clients.end()) {
            release(*u);  // the client closed the node meanwhile: its memory is not to be touched
            return;
        }
        usbdevfs_urb* urb = u->urb;
        urb->status = urbStatus(status);
        urb->actual_length = 0;
        auto* wire = static_cast<std::uint8_t*>(urb->buffer);
        if (status == UsbStatus::success && (wire[0] & 0x80) != 0 && reply) {
            const std::size_t room = static_cast<std::size_t>(urb->buffer_length) - setupSize;
            const std::size_t n = std::min<std::size_t>({length, reply->size(), room});
            std::copy_n(reply->begin(), n, wire + setupSize);
            urb->actual_length = static_cast<int>(n);
        } else if (status == UsbStatus::success) {
            urb->actual_length = urb->buffer_length - static_cast<int>(setupSize);
        }
        it->second.inFlight.erase(u->address);
        it->second.reapable.push_back(u);
        updateReadiness();
    }

    gboolean submit(UMockdevIoctlClient* c, UMockdevIoctlData* arg, const std::shared_ptr<State>& self);
    gboolean reap(UMockdevIoctlClient* c, UMockdevIoctlData* arg);
    gboolean discard(UMockdevIoctlClient* c, UMockdevIoctlData* arg);
    gboolean reset(UMockdevIoctlClient* c);
    gboolean claim(UMockdevIoctlClient* c, UMockdevIoctlData* arg, bool take);
    void vanished(UMockdevIoctlClient* c);
};

gboolean UsbfsNode::State::submit(UMockdevIoctlClient* c, UMockdevIoctlData* arg,
                                  const std::shared_ptr<State>& self)
{
    auto u = std::make_shared<Urb>();
    u->client = c;
    if (throughCopies) {
        DataRef urbData(resolve(arg, 0, sizeof(usbdevfs_urb)));
        if (!urbData) {
            complete(c, -1, EFAULT);
            return TRUE;
        }
        auto* urb = reinterpret_cast<usbdevfs_urb*>(urbData.data->data);
        DataRef bufferData(resolve(urbData.data, offsetof(usbdevfs_urb, buffer),
                                   static_cast<std::size_t>(std::max(urb->buffer_length, 0))));
        if (!bufferData) {
            complete(c, -1, EFAULT);
            return TRUE;
        }
        u->urb = urb;
        u->address = urbData.data->client_addr;
        u->data = static_cast<UMockdevIoctlData*>(g_object_ref(urbData.data));
    } else {
        u->address = argumentValue(arg);
        u->urb = reinterpret_cast<usbdevfs_urb*>(u->address);
    }
    const usbdevfs_urb* urb = u->urb;
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < static_cast<int>(setupSize)) {
        // The hardware host sends control transfers only.
        release(*u);
        complete(c, -1, EINVAL);
        return TRUE;
    }
    const auto* wire = static_cast<const std::uint8_t*>(urb->buffer);
    os::usb::ControlSetup setup;
    setup.bmRequestType = wire[0];
    setup.bRequest = wire[1];
    setup.wValue = os::readLe16(wire + 2);
    setup.wIndex = os::readLe16(wire + 4);
    setup.wLength = os::readLe16(wire + 6);
    if (setup.wLength > urb->buffer_length - setupSize) {
        release(*u);
        complete(c, -1, EINVAL);
        return TRUE;
    }
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(setup.wLength);
    if (!setup.deviceToHost()) {
        std::copy_n(wire + setupSize, setup.wLength, buffer->begin());
    }

    std::shared_ptr<os::usb::UsbDeviceHandle> device;
    {
        std::lock_guard<std::mutex> g(m);
        Client& client = clientLocked(c);
        if (gone || !client.device) {
            release(*u);
            complete(c, -1, ENODEV);
            return TRUE;
        }
        device = client.device;
        client.inFlight[u->address] = u;
        ++counts.submitted;
    }
    complete(c, 0, 0);
    // Unlocked: the bus may answer before it returns.
    const std::uint64_t id = device->submitControl(
        setup, buffer, [self, u, buffer](UsbStatus s, std::uint32_t n) { self->finish(u, buffer, s, n); });
    std::lock_guard<std::mutex> g(m);
    u->transfer = id;
    return TRUE;
}

gboolean UsbfsNode::State::reap(UMockdevIoctlClient* c, UMockdevIoctlData* arg)
{
    std::shared_ptr<Urb> u;
    {
        std::lock_guard<std::mutex> g(m);
        Client& client = clientLocked(c);
        if (client.reapable.empty()) {
            // libusb reaps without delay only; a blocking reap is answered the same way.
            complete(c, -1, gone && client.inFlight.empty() ? ENODEV : EAGAIN);
            return TRUE;
        }
        u = client.reapable.front();
        client.reapable.pop_front();
        updateReadiness();
    }
    if (throughCopies) {
        DataRef pointer(resolve(arg, 0, sizeof(void*)));
        if (pointer) {
            umockdev_ioctl_data_set_ptr(pointer.data, 0, u->data);
        }
        complete(c, pointer ? 0 : -1, pointer ? 0 : EFAULT);
    } else {
        *reinterpret_cast<void**>(argumentValue(arg)) = u->urb;
        complete(c, 0, 0);
    }
    release(*u);
    return TRUE;
}

gboolean UsbfsNode::State::discard(UMockdevIoctlClient* c, UMockdevIoctlData* arg)
{
    const gulong address = argumentValue(arg);
    std::shared_ptr<os::usb::UsbDeviceHandle> device;
    std::uint64_t transfer = 0;
    {
        std::lock_guard<std::mutex> g(m);
        Client& client = clientLocked(c);
        auto it = client.inFlight.find(address);
        if (it == client.inFlight.end() || it->second->transfer == 0) {
            complete(c, -1, EINVAL);  // not in flight: already completed, or not ours
            return TRUE;
        }
        device = client.device;
        transfer = it->second->transfer;
        ++counts.discarded;
    }
    // The URB is unlinked; it completes as the bus ends it (cancelled, or with the answer that won the race).
    if (device) {
        device->cancel(transfer);
    }
    complete(c, 0, 0);
    return TRUE;
}

gboolean UsbfsNode::State::reset(UMockdevIoctlClient* c)
{
    std::shared_ptr<os::usb::UsbDeviceHandle> device;
    {
        std::lock_guard<std::mutex> g(m);
        Client& client = clientLocked(c);
        if (gone || !client.device) {
            complete(c, -1, ENODEV);
            return TRUE;
        }
        device = client.device;
        ++counts.resets;
    }
    // The ioctl returns when the port reset has ended, as the kernel's does.
    g_object_ref(c);
    device->submitReset([c](UsbStatus s, std::uint32_t) {
        const int e = resetErrno(s);
        complete(c, e == 0 ? 0 : -1, e);
        g_object_unref(c);
    });
    return TRUE;
}

gboolean UsbfsNode::State::claim(UMockdevIoctlClient* c, UMockdevIoctlData* arg, bool take)
{
    DataRef number(resolve(arg, 0, sizeof(unsigned)));
    if (!number) {
        complete(c, -1, EFAULT);
        return TRUE;
    }
    unsigned interface = 0;
    std::memcpy(&interface, number.data->data, sizeof interface);
    std::lock_guard<std::mutex> g(m);
    Client& client = clientLocked(c);
    if (gone) {
        complete(c, -1, ENODEV);
        return TRUE;
    }
    if (interfaces.count(interface) == 0) {
        complete(c, -1, take ? ENOENT : EINVAL);
        return TRUE;
    }
    if (!take) {
        const bool held = client.claimed.erase(interface) != 0;
        complete(c, held ? 0 : -1, held ? 0 : EINVAL);
        return TRUE;
    }
    for (const auto& [other, o] : clients) {
        if (other != c && o.claimed.count(interface) != 0) {
            complete(c, -1, EBUSY);
            return TRUE;
        }
    }
    client.claimed.insert(interface);
    complete(c, 0, 0);
    return TRUE;
}

// The node was closed: the kernel kills what is still in flight.
void UsbfsNode::State::vanished(UMockdevIoctlClient* c)
{
    Client left;
    {
        std::lock_guard<std::mutex> g(m);
        auto it = clients.find(c);
        if (it == clients.end()) {
            return;
        }
        left = std::move(it->second);
        clients.erase(it);
        for (auto& u : left.reapable) {
            release(*u);
        }
        left.reapable.clear();
        updateReadiness();
    }
    // Their completions find no client and let go of the URBs.
    for (auto& [address, u] : left.inFlight) {
        if (left.device && u->transfer != 0) {
            left.device->cancel(u->transfer);
        }
    }
}

namespace {
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* c, gpointer user)
{
    handOver();
    auto& self = *static_cast<std::shared_ptr<UsbfsNode::State>*>(user);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(c);
    const unsigned long request = umockdev_ioctl_client_get_request(c);
    switch (request) {
    case USBDEVFS_SUBMITURB:
        return self->submit(c, arg, self);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        return self->reap(c, arg);
    case USBDEVFS_DISCARDURB:
        return self->discard(c, arg);
    case USBDEVFS_RESET:
        return self->reset(c);
    case USBDEVFS_CLAIMINTERFACE:
        return self->claim(c, arg, true);
    case USBDEVFS_RELEASEINTERFACE:
        return self->claim(c, arg, false);
    case USBDEVFS_GET_CAPABILITIES: {
        DataRef caps(resolve(arg, 0, sizeof(std::uint32_t)));
        if (caps) {
            const std::uint32_t value = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(caps.data->data, &value, sizeof value);
        }
        complete(c, caps ? 0 : -1, caps ? 0 : EFAULT);
        return TRUE;
    }
    case USBDEVFS_CONNECTINFO: {
        DataRef info(resolve(arg, 0, sizeof(usbdevfs_connectinfo)));
        if (info) {
            usbdevfs_connectinfo ci{};
            {
                std::lock_guard<std::mutex> g(self->m);
                ci.devnum = self->devnum;
            }
            std::memcpy(info.data->data, &ci, sizeof ci);
        }
        complete(c, info ? 0 : -1, info ? 0 : EFAULT);
        return TRUE;
    }
    case USBDEVFS_GETDRIVER:
        complete(c, -1, ENODATA);  // no kernel driver is bound to its interfaces
        return TRUE;
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        complete(c, 0, 0);
        return TRUE;
    default:
        std::fprintf(stderr, "testbed: usbdevfs request %#lx is not emulated\n", request);
        complete(c, -1, ENOTTY);
        return TRUE;
    }
}

void onVanished(UMockdevIoctlBase*, UMockdevIoctlClient* c, gpointer user)
{
    handOver();
    (*static_cast<std::shared_ptr<UsbfsNode::State>*>(user))->vanished(c);
}

void deleteState(gpointer user, GClosure*) { delete static_cast<std::shared_ptr<UsbfsNode::State>*>(user); }
}  // namespace

UsbfsNode::UsbfsNode(UMockdevTestbed* testbed, std::string devnode, std::string file,
                     const os::usb::UsbDeviceInfo& device, Opener open, unsigned mode)
    : devnode_(std::move(devnode)),
      file_(std::move(file)),
      testbed_(testbed),
      state_(std::make_shared<State>())
{
    state_->open = std::move(open);
    state_->devnum = static_cast<std::uint32_t>(std::stoul(devnode_.substr(devnode_.rfind('/') + 1)));
    if (const auto config = os::usb::parseConfigDescriptor(device.configDescriptor)) {
        for (const auto& i : config->interfaces) {
            state_->interfaces.insert(i.number);
        }
    }
    // A full FIFO: never writable until an URB completes.
    ::unlink(file_.c_str());
    if (::mkfifo(file_.c_str(), 0600) != 0 || ::chmod(file_.c_str(), mode) != 0) {
        throw std::runtime_error("testbed: cannot make the node " + file_ + ": " + std::strerror(errno));
    }
    state_->fifo = ::open(file_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (state_->fifo < 0) {
        throw std::runtime_error("testbed: cannot open the node " + file_ + ": " + std::strerror(errno));
    }
    std::array<char, page> fill{};
    while (::write(state_->fifo, fill.data(), fill.size()) == static_cast<ssize_t>(fill.size())) {
    }

    handler_ = umockdev_ioctl_base_new();
    g_signal_connect_data(handler_, "handle-ioctl", G_CALLBACK(onIoctl), new std::shared_ptr<State>(state_),
                          deleteState, GConnectFlags{});
    g_signal_connect_data(handler_, "client-vanished", G_CALLBACK(onVanished),
                          new std::shared_ptr<State>(state_), deleteState, GConnectFlags{});
    handOver();
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, devnode_.c_str(), handler_, &error)) {
        const std::string why = error != nullptr ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("testbed: cannot attach the usbdevfs handler to " + devnode_ + ": " + why);
    }
}

UsbfsNode::~UsbfsNode()
{
    disconnect();
    umockdev_testbed_detach_ioctl(testbed_, devnode_.c_str(), nullptr);
    g_object_unref(handler_);
}

void UsbfsNode::disconnect()
{
    std::vector<std::shared_ptr<os::usb::UsbDeviceHandle>> devices;
    {
        std::lock_guard<std::mutex> g(state_->m);
        if (state_->gone) {
            return;
        }
        state_->gone = true;
        state_->open = nullptr;
        for (auto& [c, client] : state_->clients) {
            devices.push_back(std::move(client.device));
        }
    }
    ::unlink(file_.c_str());
    // The handles go outside the lock: their last reference may end a bus.
    devices.clear();
}

void UsbfsNode::setMode(unsigned mode) { ::chmod(file_.c_str(), mode); }

UsbfsNode::Counts UsbfsNode::counts() const
{
    std::lock_guard<std::mutex> g(state_->m);
    return state_->counts;
}

}  // namespace usbtest
