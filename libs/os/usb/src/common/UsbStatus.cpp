#include "os/core/Error.h"
#include "os/usb/UsbHost.h"

namespace os::usb {

std::uint32_t toWin32Error(UsbStatus status)
{
    switch (status) {
    case UsbStatus::success:
        return error::success;
    case UsbStatus::stall:
        return error::genFailure;
    case UsbStatus::noDevice:
        return error::deviceNotConnected;
    case UsbStatus::ioError:
        return error::ioDevice;
    case UsbStatus::accessDenied:
        return error::accessDenied;
    case UsbStatus::busy:
        return error::busy;
    case UsbStatus::noMemory:
        return error::outOfMemory;
    case UsbStatus::overflow:
        return error::moreData;
    case UsbStatus::timedOut:
        return error::waitTimeout;
    case UsbStatus::cancelled:
        return error::cancelled;
    case UsbStatus::notSupported:
        return error::notSupported;
    case UsbStatus::invalidParameter:
        return error::invalidParameter;
    }
    return error::genFailure;
}

const char* toString(UsbStatus status)
{
    switch (status) {
    case UsbStatus::success:
        return "success";
    case UsbStatus::stall:
        return "stall";
    case UsbStatus::noDevice:
        return "noDevice";
    case UsbStatus::ioError:
        return "ioError";
    case UsbStatus::accessDenied:
        return "accessDenied";
    case UsbStatus::busy:
        return "busy";
    case UsbStatus::noMemory:
        return "noMemory";
    case UsbStatus::overflow:
        return "overflow";
    case UsbStatus::timedOut:
        return "timedOut";
    case UsbStatus::cancelled:
        return "cancelled";
    case UsbStatus::notSupported:
        return "notSupported";
    case UsbStatus::invalidParameter:
        return "invalidParameter";
    }
    return "?";
}

}  // namespace os::usb
