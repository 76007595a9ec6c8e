#include "DriverRequest.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "common/Diagnostics.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "vt/gp/Log.h"
#include "vt/usb/DriverRequests.h"
#include "vt/usb/USBDevice.h"

namespace VT::VHL2::DETAIL {
namespace {
// What an abandoned request may still write into when the driver completes it at last: kept
// until the process ends, reachable, so that a late completion never meets freed memory.
void keepForLateCompletion(std::shared_ptr<void> block)
{
    static std::mutex mutex;
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    std::lock_guard<std::mutex> lock(mutex);
    kept->push_back(std::move(block));
}

struct StandaloneRecord {
    os::Event done{os::Event::Reset::manual};
    os::Overlapped overlapped;
    StandaloneRecord() { overlapped.event = &done; }
};
}  // namespace

std::uint32_t sendRequest(os::usb::DeviceFile* file, std::uint32_t code, const void* input,
                          std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                          std::uint32_t* bytesReturned, os::Overlapped& overlapped, std::uint32_t waitMs,
                          os::Event* abort, bool* abandoned)
{
    if (abandoned != nullptr)
        *abandoned = false;
    if (overlapped.event == nullptr)
        return os::error::invalidParameter;
    overlapped.event->reset();
    // The reply lands in a buffer of the request's own, copied out only once the request is over.
    std::shared_ptr<std::vector<std::uint8_t>> reply;
    if (output != nullptr && outputLength != 0)
        reply = std::make_shared<std::vector<std::uint8_t>>(outputLength);
    std::uint32_t count = 0;
    const auto deliver = [&] {
        if (reply)
            std::memcpy(output, reply->data(), std::min<std::size_t>(count, outputLength));
        if (bytesReturned != nullptr)
            *bytesReturned = count;
        return os::error::success;
    };
    if (os::usb::deviceIoControl(file, code, input, inputLength, reply ? reply->data() : nullptr,
                                 reply ? outputLength : 0, &count, &overlapped))
        return deliver();

    const std::uint32_t error = os::lastError();
    if (error == os::error::genFailure && code == IOCTL_USBDEV_FUNCTION_810)
        return os::error::success;
    if (error != os::error::ioPending)
        return error;

    const std::uint32_t waited = abort != nullptr
                                     ? os::waitForEvents({overlapped.event, abort}, false, waitMs)
                                     : os::waitForEvent(*overlapped.event, waitMs);
    if (waited == os::waitObject0) {
        if (os::usb::getOverlappedResult(file, &overlapped, &count, false))
            return deliver();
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
    // The request must be over before its record goes back to the caller: a late completion would
    // otherwise set the event of the thread's next request. Waited for a bounded time only.
    os::waitForEvent(*overlapped.event, cancelGraceMs);
    std::uint32_t scratch = 0;
    if (!os::usb::getOverlappedResult(file, &overlapped, &scratch, false) &&
        os::lastError() == os::error::ioIncomplete) {
        if (reply)
            keepForLateCompletion(reply);
        if (abandoned != nullptr)
            *abandoned = true;
        if (VT::GP::isLogLevelEnabled(2))
            VT::GP::logMessage(
                2, "%s: request 0x%08X was not answered and its cancel did not complete within %u ms\n",
                "USBDevice", code, cancelGraceMs);
    }
    return result;
}

std::uint32_t sendStandaloneRequest(os::usb::DeviceFile* file, std::uint32_t code, const void* input,
                                    std::uint32_t inputLength, void* output, std::uint32_t outputLength,
                                    std::uint32_t* bytesReturned, bool* abandoned)
{
    auto record = std::make_shared<StandaloneRecord>();
    bool lost = false;
    const std::uint32_t result =
        sendRequest(file, code, input, inputLength, output, outputLength, bytesReturned, record->overlapped,
                    defaultRequestTimeoutMs, nullptr, &lost);
    if (lost)
        keepForLateCompletion(record);
    if (abandoned != nullptr)
        *abandoned = lost;
    return result;
}

}  // namespace VT::VHL2::DETAIL
