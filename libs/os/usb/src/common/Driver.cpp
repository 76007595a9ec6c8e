// The driver stand-in: device-interface files over the selected USB host, with overlapped requests.
//
// A request never lets the host touch its caller's memory: the host works on a buffer of the
// request's own, and the reply is copied out under the driver lock only while the request is still
// the caller's. Cancellation takes it back from the caller under that same lock, so once cancelIo
// returns nothing of a cancelled request writes to its buffers, its record or its event again.
#include "os/usb/Driver.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/DevicePaths.h"
#include "common/RequestMapping.h"
#include "os/core/Error.h"
#include "os/core/Event.h"
#include "os/core/LittleEndian.h"
#include "os/core/Thread.h"
#include "os/usb/Descriptors.h"
#include "os/usb/UsbHost.h"

namespace os::usb {
namespace {
constexpr std::uint32_t hidQueryTimeoutMs = 500;

struct Request;

struct FileState {
    std::shared_ptr<UsbDeviceHandle> handle;
    DeviceDescriptor device;
    FileDevice info;
    bool hid = false;
    std::vector<std::shared_ptr<Request>> pending;  // under gDriverMutex
};

struct Request {
    std::weak_ptr<FileState> file;
    std::shared_ptr<UsbDeviceHandle> handle;
    std::uint32_t thread = 0;
    Overlapped* overlapped = nullptr;
    void* output = nullptr;
    std::uint32_t outputLength = 0;
    WirePlan plan;
    Event done{Event::Reset::manual};
    // Under gDriverMutex.
    bool finished = false;
    bool cancelled = false;
    std::uint64_t transfer = 0;
    std::uint32_t step = 0;
    std::uint32_t error = 0;
    std::uint32_t bytes = 0;
};

std::mutex gDriverMutex;

// Under gDriverMutex: hands the outcome to the caller, unless it was taken back already.
void finishLocked(Request& r, std::uint32_t error, const std::uint8_t* data, std::size_t length)
{
    if (r.finished) {
        return;
    }
    r.finished = true;
    std::size_t n = 0;
    if (error == error::success && data != nullptr && r.output != nullptr) {
        n = std::min<std::size_t>(length, r.outputLength);
        std::memcpy(r.output, data, n);
    }
    r.error = error;
    r.bytes = static_cast<std::uint32_t>(n);
    if (auto f = r.file.lock()) {
        auto& p = f->pending;
        p.erase(std::remove_if(p.begin(), p.end(), [&](const auto& q) { return q.get() == &r; }), p.end());
    }
    if (r.overlapped != nullptr) {
        r.overlapped->internal = error;
        r.overlapped->internalHigh = n;
        if (r.overlapped->event != nullptr) {
            r.overlapped->event->set();
        }
    }
    r.done.set();
}

void finish(Request& r, std::uint32_t error, const std::uint8_t* data = nullptr, std::size_t length = 0)
{
    std::lock_guard<std::mutex> g(gDriverMutex);
    finishLocked(r, error, data, length);
}

void onStep(const std::shared_ptr<Request>& r, const TransferBuffer& buffer, UsbStatus status,
            std::uint32_t n);

// Starts one host transfer of a request, unless the request is over already.
void submitStep(const std::shared_ptr<Request>& r, const ControlSetup& setup,
                const std::vector<std::uint8_t>& out)
{
    std::uint32_t step = 0;
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        if (r->finished) {
            return;
        }
        step = ++r->step;
    }
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(setup.wLength);
    if (!setup.deviceToHost()) {
        std::copy_n(out.begin(), std::min<std::size_t>(out.size(), buffer->size()), buffer->begin());
    }
    const std::uint64_t id = r->handle->submitControl(
        setup, buffer, [r, buffer](UsbStatus s, std::uint32_t n) { onStep(r, buffer, s, n); });
    bool cancelNow = false;
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        if (r->step == step) {
            r->transfer = id;
            cancelNow = r->cancelled;
        }
    }
    if (cancelNow) {
        r->handle->cancel(id);
    }
}

void submitReset(const std::shared_ptr<Request>& r, bool afterDetach)
{
    std::uint32_t step = 0;
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        if (r->finished) {
            return;
        }
        step = ++r->step;
    }
    const std::uint64_t id = r->handle->submitReset([r, afterDetach](UsbStatus s, std::uint32_t) {
        // A device that re-enumerates after the reset has done what was asked of it.
        const bool ok = s == UsbStatus::success ||
                        (s == UsbStatus::noDevice && (afterDetach || r->plan.reEnumerationIsSuccess));
        finish(*r, ok ? error::success : toWin32Error(s));
    });
    std::lock_guard<std::mutex> g(gDriverMutex);
    if (r->step == step) {
        r->transfer = id;
    }
}

void onStep(const std::shared_ptr<Request>& r, const TransferBuffer& buffer, UsbStatus status,
            std::uint32_t n)
{
    const WirePlan& plan = r->plan;
    std::uint32_t step = 0;
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        if (r->finished) {
            return;
        }
        step = r->step;
    }
    if (plan.stringLanguageFallback && step == 1 && status == UsbStatus::stall) {
        // The device may not know 0x0409: ask for its languages.
        submitStep(r, {0x80, 6, 0x0300, 0, 0xFF}, {});
        return;
    }
    if (plan.stringLanguageFallback && step == 2) {
        if (status == UsbStatus::success && n >= 4 && buffer->size() >= 4) {
            const std::uint16_t language = readLe16(buffer->data() + 2);
            if (language != plan.setup.wIndex) {
                ControlSetup again = plan.setup;
                again.wIndex = language;
                submitStep(r, again, {});
                return;
            }
        }
        // The first stall stands; the language list itself is no answer to the request.
        finish(*r, status == UsbStatus::success ? error::genFailure : toWin32Error(status));
        return;
    }
    if (status == UsbStatus::success && plan.resetAfterSuccess) {
        submitReset(r, true);
        return;
    }
    finish(*r, toWin32Error(status), buffer->data(), n);
}

void start(const std::shared_ptr<Request>& r)
{
    switch (r->plan.kind) {
    case WirePlan::Kind::immediate:
        finish(*r, error::success, r->plan.reply.data(), r->plan.reply.size());
        return;
    case WirePlan::Kind::control:
        submitStep(r, r->plan.setup, r->plan.out);
        return;
    case WirePlan::Kind::reset:
        submitReset(r, false);
        return;
    }
}

// Takes requests back from their callers: status operationAborted, record and event set. The host
// is asked to stop each one after the lock is released. `only` picks the request of one record.
// Unless `force`, a transfer the host says no cancel can end stays pending, as a lost request does
// with a real driver; closing the file takes back everything.
void cancelWhere(FileState& f, bool allThreads, const Overlapped* only = nullptr, bool force = true)
{
    const std::uint32_t me = currentThreadId();
    std::vector<std::pair<std::shared_ptr<Request>, std::uint64_t>> chosen;
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        for (const auto& r : f.pending) {
            if ((!allThreads && r->thread != me) || (only != nullptr && r->overlapped != only)) {
                continue;
            }
            chosen.emplace_back(r, r->transfer);
        }
    }
    std::vector<std::pair<std::shared_ptr<UsbDeviceHandle>, std::uint64_t>> stop;
    std::vector<std::shared_ptr<Request>> takeBack;
    for (const auto& [r, transfer] : chosen) {
        if (transfer != 0) {
            stop.emplace_back(r->handle, transfer);
        }
        // Asked outside the driver lock: the host takes its own.
        if (force || transfer == 0 || r->handle->cancellable(transfer)) {
            takeBack.push_back(r);
        }
    }
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        for (const auto& r : takeBack) {
            r->cancelled = true;
            finishLocked(*r, error::operationAborted, nullptr, 0);
        }
    }
    for (auto& [handle, id] : stop) {
        handle->cancel(id);
    }
}

std::uint32_t openError(UsbStatus s)
{
    return s == UsbStatus::noDevice ? error::fileNotFound : toWin32Error(s);
}
}  // namespace

struct DeviceFile {
    std::shared_ptr<FileState> state;
};

std::vector<std::u16string> listDeviceInterfaces(const Guid& interfaceClass)
{
    std::vector<UsbDeviceInfo> devices;
    UsbStatus status = UsbStatus::success;
    if (!currentHost().listDevices(devices, status)) {
        setLastError(toWin32Error(status));
        return {};
    }
    std::vector<std::u16string> paths;
    for (const auto& d : devices) {
        for (auto& p : interfacePaths(d)) {
            if (p.interfaceClass == interfaceClass) {
                paths.push_back(std::move(p.path));
            }
        }
    }
    std::sort(paths.begin(), paths.end());
    setLastError(error::success);
    return paths;
}

DeviceFile* openDeviceInterface(std::u16string_view path)
{
    const std::u16string wanted = toLowerAscii(path);
    UsbHost& host = currentHost();
    std::vector<UsbDeviceInfo> devices;
    UsbStatus status = UsbStatus::success;
    if (!host.listDevices(devices, status)) {
        setLastError(toWin32Error(status));
        return nullptr;
    }
    for (const auto& d : devices) {
        for (const auto& p : interfacePaths(d)) {
            if (p.path != wanted) {
                continue;
            }
            auto handle = host.open(d.port, status);
            if (!handle) {
                setLastError(openError(status));
                return nullptr;
            }
            auto state = std::make_shared<FileState>();
            state->handle = std::move(handle);
            state->device = parseDeviceDescriptor(d.deviceDescriptor).value_or(DeviceDescriptor{});
            state->hid = p.interfaceClass == interfaceClass::hid;
            if (auto config = parseConfigDescriptor(d.configDescriptor)) {
                const InterfaceInfo* dfu = nullptr;
                if (p.interfaceNumber >= 0) {
                    dfu = config->findInterface(static_cast<std::uint8_t>(p.interfaceNumber));
                }
                if (dfu == nullptr || !dfu->isDfu()) {
                    dfu = config->findDfu();
                }
                if (dfu != nullptr) {
                    state->info.dfu = *dfu;
                }
            }
            setLastError(error::success);
            return new DeviceFile{std::move(state)};
        }
    }
    setLastError(error::fileNotFound);
    return nullptr;
}

void closeDevice(DeviceFile* file)
{
    if (file == nullptr) {
        return;
    }
    cancelWhere(*file->state, true);
    delete file;
}

bool deviceIoControl(DeviceFile* file, std::uint32_t requestCode, const void* input,
                     std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                     std::uint32_t* bytesReturned, Overlapped* overlapped)
{
    if (file == nullptr) {
        setLastError(error::invalidHandle);
        return false;
    }
    if (output == nullptr) {
        outputLength = 0;
    }
    auto r = std::make_shared<Request>();
    if (const std::uint32_t e =
            planRequest(file->state->info, requestCode, static_cast<const std::uint8_t*>(input), inputLength,
                        outputLength, r->plan);
        e != error::success) {
        setLastError(e);
        return false;
    }
    r->file = file->state;
    r->handle = file->state->handle;
    r->thread = currentThreadId();
    r->overlapped = overlapped;
    r->output = output;
    r->outputLength = outputLength;
    {
        std::lock_guard<std::mutex> g(gDriverMutex);
        if (overlapped != nullptr) {
            overlapped->internal = error::ioPending;
            overlapped->internalHigh = 0;
        }
        file->state->pending.push_back(r);
    }
    start(r);
    if (overlapped == nullptr) {
        waitForEvent(r->done, infinite);
    }
    std::lock_guard<std::mutex> g(gDriverMutex);
    if (!r->finished) {
        setLastError(error::ioPending);
        return false;
    }
    if (bytesReturned != nullptr) {
        *bytesReturned = r->bytes;
    }
    setLastError(r->error);
    return r->error == error::success;
}

bool getOverlappedResult(DeviceFile* file, Overlapped* overlapped, std::uint32_t* bytesReturned, bool wait)
{
    if (file == nullptr || overlapped == nullptr) {
        setLastError(error::invalidParameter);
        return false;
    }
    if (wait) {
        std::shared_ptr<Request> r;
        {
            std::lock_guard<std::mutex> g(gDriverMutex);
            for (const auto& q : file->state->pending) {
                if (q->overlapped == overlapped) {
                    r = q;
                }
            }
        }
        if (r) {
            waitForEvent(r->done, infinite);
        }
    }
    std::lock_guard<std::mutex> g(gDriverMutex);
    if (overlapped->internal == error::ioPending) {
        setLastError(error::ioIncomplete);
        return false;
    }
    if (bytesReturned != nullptr) {
        *bytesReturned = static_cast<std::uint32_t>(overlapped->internalHigh);
    }
    const auto e = static_cast<std::uint32_t>(overlapped->internal);
    setLastError(e);
    return e == error::success;
}

bool cancelIo(DeviceFile* file)
{
    if (file == nullptr) {
        setLastError(error::invalidHandle);
        return false;
    }
    cancelWhere(*file->state, false, nullptr, false);
    setLastError(error::success);
    return true;
}

Guid hidGuid() { return interfaceClass::hid; }

namespace {
// The HID queries serve only files opened on a HID interface.
bool isHidFile(const DeviceFile* file)
{
    if (file == nullptr) {
        setLastError(error::invalidHandle);
        return false;
    }
    if (!file->state->hid) {
        setLastError(error::invalidFunction);
        return false;
    }
    return true;
}
}  // namespace

bool hidGetAttributes(DeviceFile* file, HidAttributes& attributes)
{
    if (!isHidFile(file)) {
        return false;
    }
    attributes.vendorId = file->state->device.idVendor;
    attributes.productId = file->state->device.idProduct;
    attributes.versionNumber = file->state->device.bcdDevice;
    setLastError(error::success);
    return true;
}

bool hidGetString(DeviceFile* file, HidString which, char16_t* buffer, std::uint32_t bufferBytes)
{
    if (!isHidFile(file)) {
        return false;
    }
    if (buffer == nullptr || bufferBytes < sizeof(char16_t)) {
        setLastError(error::insufficientBuffer);
        return false;
    }
    const DeviceDescriptor& d = file->state->device;
    const std::uint8_t index = which == HidString::manufacturer ? d.iManufacturer
                               : which == HidString::product    ? d.iProduct
                                                                : d.iSerialNumber;
    if (index == 0) {
        setLastError(error::genFailure);
        return false;
    }
    const auto request = USBDescriptorRequest{USBDescriptorRequest::stringType, index}.pack();
    std::uint8_t reply[256] = {};
    std::uint32_t n = 0;
    // The query has no time-out of its own: a device that does not answer must not hold up the
    // scan that asks, so the read is bounded like every request and taken back when it runs over.
    Event done(Event::Reset::manual);
    Overlapped record;
    record.event = &done;
    if (!deviceIoControl(file, IOCTL_USBDEV_GET_DESCRIPTOR, request.data(),
                         static_cast<std::uint32_t>(request.size()), reply, 255, &n, &record)) {
        if (lastError() != error::ioPending) {
            return false;
        }
        if (waitForEvent(done, hidQueryTimeoutMs) != waitObject0) {
            cancelWhere(*file->state, false, &record);
        }
        if (!getOverlappedResult(file, &record, &n, false)) {
            if (lastError() == error::operationAborted) {
                setLastError(error::waitTimeout);
            }
            return false;
        }
    }
    if (n < 2 || reply[1] != 3) {
        setLastError(error::genFailure);
        return false;
    }
    const std::size_t units = (std::max<std::size_t>(std::min<std::size_t>(reply[0], n), 2) - 2) / 2;
    const std::size_t room = bufferBytes / sizeof(char16_t);
    const std::size_t copy = std::min(units, room);
    for (std::size_t i = 0; i < copy; ++i) {
        buffer[i] = static_cast<char16_t>(readLe16(reply + 2 + 2 * i));
    }
    if (copy < room) {
        buffer[copy] = 0;
    }
    setLastError(error::success);
    return true;
}

}  // namespace os::usb
