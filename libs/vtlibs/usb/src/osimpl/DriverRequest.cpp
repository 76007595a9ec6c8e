#include "DriverRequest.h"

#include "common/Diagnostics.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "vt/usb/DriverRequests.h"
#include "vt/usb/USBDevice.h"

namespace VT::VHL2::DETAIL {

std::uint32_t sendRequest(os::usb::DeviceFile* file, std::uint32_t code, const void* input,
                          std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                          std::uint32_t* bytesReturned, os::Overlapped& overlapped, std::uint32_t waitMs,
                          os::Event* abort)
{
    if (overlapped.event == nullptr)
        return os::error::invalidParameter;
    overlapped.event->reset();
    if (os::usb::deviceIoControl(file, code, input, inputLength, output, outputLength, bytesReturned,
                                 &overlapped))
        return os::error::success;

    const std::uint32_t error = os::lastError();
    if (error == os::error::genFailure && code == IOCTL_USBDEV_FUNCTION_810)
        return os::error::success;
    if (error != os::error::ioPending)
        return error;

    const std::uint32_t waited = abort != nullptr
                                     ? os::waitForEvents({overlapped.event, abort}, false, waitMs)
                                     : os::waitForEvent(*overlapped.event, waitMs);
    std::uint32_t scratch = 0;
    if (waited == os::waitObject0) {
        if (os::usb::getOverlappedResult(file, &overlapped,
                                         bytesReturned != nullptr ? bytesReturned : &scratch, false))
            return os::error::success;
        return os::lastError();
    }

    std::uint32_t result = waited;
    if (waited == os::waitObject0 + 1) {
        result = os::error::cancelled;
    } else {
        logDetail("%s: deviceIoControl timed out after %d ms)\n", "USBDevice", static_cast<int>(waitMs));
    }
    if (!os::usb::cancelIo(file))
        logDetail("%s: CancelIo (deviceIoControl) failed (GetLastError() == %dL)\n", "USBDevice",
                  static_cast<int>(os::lastError()));
    // The request must be over before its buffers and record go back to the caller: a late
    // completion would otherwise write into them, or set the event of the thread's next request.
    os::usb::getOverlappedResult(file, &overlapped, &scratch, true);
    return result;
}

std::uint32_t sendStandaloneRequest(os::usb::DeviceFile* file, std::uint32_t code, const void* input,
                                    std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                                    std::uint32_t* bytesReturned)
{
    os::Event done(os::Event::Reset::manual);
    os::Overlapped overlapped;
    overlapped.event = &done;
    return sendRequest(file, code, input, inputLength, output, outputLength, bytesReturned, overlapped,
                       defaultRequestTimeoutMs, nullptr);
}

}  // namespace VT::VHL2::DETAIL
