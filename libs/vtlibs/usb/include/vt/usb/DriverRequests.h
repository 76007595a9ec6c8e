#pragma once
// The request interface of the maker's drivers as this layer uses it: the I/O control codes and the
// byte-packed little-endian records they carry, as the platform layer defines them for both sides.
#include "os/usb/DriverRequests.h"

namespace VT::VHL2 {

using os::usb::IOCTL_DFU_ABORT;
using os::usb::IOCTL_DFU_DETACH;
using os::usb::IOCTL_DFU_DNLOAD;
using os::usb::IOCTL_DFU_FINISH;
using os::usb::IOCTL_DFU_GET_INFO;
using os::usb::IOCTL_DFU_GETSTATE;
using os::usb::IOCTL_DFU_GETSTATUS;
using os::usb::IOCTL_USBDEV_CONTROL_TRANSFER;
using os::usb::IOCTL_USBDEV_FUNCTION_810;
using os::usb::IOCTL_USBDEV_GET_DESCRIPTOR;
using os::usb::IOCTL_USBDEV_GET_DRIVER_INFO;

using os::usb::DFUDownloadBlock;
using os::usb::DFUFunctionalInfo;
using os::usb::DFUStatus;
using os::usb::USBControlHeader;
using os::usb::USBDescriptorRequest;
using os::usb::USBDriverInfo;

}  // namespace VT::VHL2
