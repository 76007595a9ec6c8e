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

// The interface classes the driver layer lists. Every device is listed under usbDevice, its HID
// interfaces under hid; the maker's drivers serve only vendor 0x5E1D devices: their DFU interfaces
// (class 0xFE/1) under dfuDriver and their vendor-specific bulk interfaces under bulkDataDriver.
namespace interfaceClass {
inline constexpr Guid usbDevice{0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
inline constexpr Guid hid{0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
inline constexpr Guid dfuDriver{0x6E2B1F40, 0x7C3D, 0x4A95, {0xB1, 0xE8, 0x3D, 0x0C, 0x5A, 0x7F, 0x2B, 0x61}};
inline constexpr Guid iapDriver{0x2C84A7E3, 0x5F1B, 0x4D62, {0x9A, 0x0E, 0x7B, 0x13, 0xC6, 0xD4, 0xE0, 0x58}};
inline constexpr Guid bulkDataDriver{
    0xB05E3D92, 0x1A47, 0x4C8F, {0x8E, 0x26, 0x54, 0xF9, 0xA0, 0xC3, 0xD7, 0x1B}};
}  // namespace interfaceClass

// Opaque handle of an opened device-interface path.
struct DeviceFile;

// The present device interfaces of a class, as lower-case paths of the form
// \\?\usb#vid_5e1d&pid_0b70&rev_0059&mi_01#<port>#{<interface class guid>} (a whole device has no
// &mi_ part; HID interfaces begin \\?\hid#); a snapshot in sorted order. An empty list with
// lastError() set when the host cannot be reached.
std::vector<std::u16string> listDeviceInterfaces(const Guid& interfaceClass);

// Null with lastError() set on failure (fileNotFound for a path that is not present, accessDenied,
// busy for a device another program holds, ...). The path is compared without regard to case. Two
// opens of one device share one device handle.
DeviceFile* openDeviceInterface(std::u16string_view path);
// Cancels what is still pending on any thread (see cancelIo) and releases the handle. Null is ignored.
void closeDevice(DeviceFile* file);

// One driver request. With `overlapped` null the call blocks until the request completes.
// With an Overlapped record the call may answer false with ioPending; the record's event (which
// the caller resets) is set on completion, after status and byte count are stored in it; the
// count is then read through getOverlappedResult (bytesReturned is written only by a call that
// completes at once). Requests served:
//   0x80862400 DFU information (7 bytes: mode 1 or 2 from the DFU interface's protocol,
//              bmAttributes, wDetachTimeOut, wTransferSize, interface number), from the cached
//              configuration descriptor;
//   0x80862404 DETACH (followed by a port reset when the device does not detach by itself),
//   0x80862408 DNLOAD (input: block number, length, data), 0x80862410 GETSTATUS,
//   0x80862414 CLRSTATUS, 0x80862418 GETSTATE, 0x8086241C ABORT: DFU class requests to the DFU
//              interface;
//   0x80862420 finish: a USB port reset (a device that re-enumerates counts as success);
//   0x80892004 GET_DESCRIPTOR (input: 4 bytes 0, type, index, language; language 0 of a string
//              means 0x0409), wLength the room given, at most 255 for strings;
//   0x80892014 a control transfer given by its 16-byte header (direction, type, recipient,
//              bRequest, wValue, wIndex, wLength) and the data that follows; wLength on the wire
//              is limited to the room given (device-to-host) or the data given (host-to-device);
//   0x80892804 driver information (12 bytes);
//   0x80892040 answered with genFailure (31). Any other code fails with invalidFunction (1).
// Device errors: stall 31, gone 1167, I/O 1117, access 5, busy 170, no memory 14, overflow 234,
// time-out 258, cancelled 1223; malformed input 87; too little room for a record 122.
bool deviceIoControl(DeviceFile* file, std::uint32_t code, const void* input, std::uint32_t inputLength,
                     void* output, std::uint32_t outputLength, std::uint32_t* bytesReturned,
                     Overlapped* overlapped);

// The outcome of an overlapped request: true with the byte count, or false with its error
// (ioIncomplete while it is still pending and `wait` is false).
bool getOverlappedResult(DeviceFile* file, Overlapped* overlapped, std::uint32_t* bytesReturned, bool wait);

// Cancels every request of the calling thread pending on `file`, and returns only after each has
// completed (status os::error::operationAborted): a cancelled request never touches its caller's
// buffers or record again. The exception is a request the host cannot take back (the simulated
// bus's stuck-at fault, standing for a driver that loses a request): it stays pending, and writes
// its outcome whenever it ends; closing the file takes it back.
bool cancelIo(DeviceFile* file);

// HID devices, for files opened on a HID interface (others fail with invalidFunction). The HID
// class GUID itself.
Guid hidGuid();
struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};
bool hidGetAttributes(DeviceFile* file, HidAttributes& attributes);
enum class HidString { manufacturer, product, serialNumber };
// UTF-16 text read from the device's string descriptor, 0-terminated within `bufferBytes` when it
// fits (cut short otherwise); false with genFailure when the device has no such string, and with
// waitTimeout when it has not answered within 500 ms (the read is then cancelled).
bool hidGetString(DeviceFile* file, HidString which, char16_t* buffer, std::uint32_t bufferBytes);

// Arrivals and removals of device interfaces on the selected host (udev on hardware, plug and
// unplug on the simulated bus): one record per interface path of the device. Sinks are called on a
// thread of the host, never inside a call of this interface that holds a lock the sink could need;
// the device-change notifier marshals them to the UI thread. Where the host has no source of
// changes, sinks are never called. When unsubscribe returns, the sink is not running and is never
// called again (unless unsubscribe is called from inside it); a sink must not wait for a thread
// that is unsubscribing.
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
