#pragma once
// The stand-in for the maker's kernel drivers and the device-interface listing: device-interface
// paths are listed by interface class, opened, and driven with driver request codes carried out
// as USB requests on the selected host (real hardware, or the simulated bus).
//
// Calling conventions follow the request model the USB layer is written for: a call that cannot
// complete at once answers false with lastError() == os::error::ioPending and completes later
// through its Overlapped record; every failure leaves an os::error number in lastError().
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/core/Overlapped.h"

namespace os::usb {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
    friend bool operator==(const Guid&, const Guid&) = default;
};

// Opaque handle of an opened device-interface path.
struct DeviceFile;

// The present device interfaces of a class, as lower-case paths of the form
// \\?\usb#vid_5e1d&pid_0b70&rev_0059&mi_01#<port>#{<interface class guid>}; a snapshot in a
// stable order. An empty list with lastError() set when the host cannot be reached.
std::vector<std::u16string> listDeviceInterfaces(const Guid& interfaceClass);

// Null with lastError() set on failure (fileNotFound for a path that is not present, accessDenied,
// busy for a device another program holds, ...).
DeviceFile* openDeviceInterface(std::u16string_view path);
// Cancels what is still pending (see cancelIo) and releases the handle. Null is ignored.
void closeDevice(DeviceFile* file);

// One driver request. With `overlapped` null the call blocks until the request completes.
// With an Overlapped record the call may answer false with ioPending; the record's event (which
// the caller resets) is set on completion, after status and byte count are stored in it.
bool deviceIoControl(DeviceFile* file, std::uint32_t code, const void* input, std::uint32_t inputLength,
                     void* output, std::uint32_t outputLength, std::uint32_t* bytesReturned,
                     Overlapped* overlapped);

// The outcome of an overlapped request: true with the byte count, or false with its error
// (ioIncomplete while it is still pending and `wait` is false).
bool getOverlappedResult(DeviceFile* file, Overlapped* overlapped, std::uint32_t* bytesReturned, bool wait);

// Cancels every request of the calling thread pending on `file`, and returns only after each has
// completed (status os::error::operationAborted): a cancelled request never touches its caller's
// buffers or record again.
bool cancelIo(DeviceFile* file);

// HID devices, for the HID interface class. The HID class GUID itself.
Guid hidGuid();
struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};
bool hidGetAttributes(DeviceFile* file, HidAttributes& attributes);
enum class HidString { manufacturer, product, serialNumber };
// UTF-16 text, 0-terminated within `bufferBytes` when it fits.
bool hidGetString(DeviceFile* file, HidString which, char16_t* buffer, std::uint32_t bufferBytes);

// Arrivals and removals of device interfaces on the selected host (udev on hardware, plug and
// unplug on the simulated bus). Sinks are called on a thread of the host, never inside a call
// of this interface that holds a lock the sink could need; the device-change notifier marshals
// them to the UI thread. Where the host has no source of changes, sinks are never called.
struct InterfaceChange {
    bool arrived = false;
    Guid interfaceClass;
    std::u16string path;
};
using InterfaceChangeSink = std::function<void(const InterfaceChange&)>;
// Answers an id for unsubscribe; never 0.
int subscribeInterfaceChanges(InterfaceChangeSink sink);
void unsubscribeInterfaceChanges(int id);

}  // namespace os::usb
