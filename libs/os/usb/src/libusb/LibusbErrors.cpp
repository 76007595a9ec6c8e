#include "libusb/LibusbErrors.h"

namespace os::usb {

UsbStatus fromLibusbError(int e)
{
    switch (e) {
    case LIBUSB_SUCCESS:
        return UsbStatus::success;
    case LIBUSB_ERROR_PIPE:
        return UsbStatus::stall;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbStatus::noDevice;
    case LIBUSB_ERROR_ACCESS:
        return UsbStatus::accessDenied;
    case LIBUSB_ERROR_BUSY:
        return UsbStatus::busy;
    case LIBUSB_ERROR_NO_MEM:
        return UsbStatus::noMemory;
    case LIBUSB_ERROR_OVERFLOW:
        return UsbStatus::overflow;
    case LIBUSB_ERROR_TIMEOUT:
        return UsbStatus::timedOut;
    case LIBUSB_ERROR_INTERRUPTED:
        return UsbStatus::cancelled;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return UsbStatus::notSupported;
    case LIBUSB_ERROR_INVALID_PARAM:
        return UsbStatus::invalidParameter;
    default:
        return UsbStatus::ioError;
    }
}

UsbStatus fromTransferStatus(libusb_transfer_status s)
{
    switch (s) {
    case LIBUSB_TRANSFER_COMPLETED:
        return UsbStatus::success;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return UsbStatus::timedOut;
    case LIBUSB_TRANSFER_CANCELLED:
        return UsbStatus::cancelled;
    case LIBUSB_TRANSFER_STALL:
        return UsbStatus::stall;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return UsbStatus::noDevice;
    case LIBUSB_TRANSFER_OVERFLOW:
        return UsbStatus::overflow;
    default:
        return UsbStatus::ioError;
    }
}

}  // namespace os::usb
