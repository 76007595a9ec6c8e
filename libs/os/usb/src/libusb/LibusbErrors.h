#pragma once
// libusb's error codes and transfer outcomes in the host's terms.
#include <libusb.h>

#include "os/usb/UsbHost.h"

namespace os::usb {
UsbStatus fromLibusbError(int error);
UsbStatus fromTransferStatus(libusb_transfer_status status);
}  // namespace os::usb
