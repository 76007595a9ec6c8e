#pragma once
// How each driver request code is carried out on the USB host: at once from cached descriptors,
// as a control transfer, or as a port reset.
#include <cstdint>
#include <optional>
#include <vector>

#include "os/usb/Descriptors.h"
#include "os/usb/DriverRequests.h"
#include "os/usb/UsbHost.h"

namespace os::usb {

// What the driver knows of the device behind an open file.
struct FileDevice {
    std::optional<InterfaceInfo> dfu;  // the DFU interface requests go to
};

struct WirePlan {
    enum class Kind { immediate, control, reset } kind = Kind::immediate;
    ControlSetup setup;
    std::vector<std::uint8_t> out;        // data of a host-to-device transfer
    std::vector<std::uint8_t> reply;      // the answer of an immediate request
    bool stringLanguageFallback = false;  // on a stall, retry with the device's first language
    bool resetAfterSuccess = false;       // DETACH of a device that does not detach by itself
    bool reEnumerationIsSuccess = false;
};

// 0 with the plan, or the error the request fails with at once.
std::uint32_t planRequest(const FileDevice& device, std::uint32_t requestCode, const std::uint8_t* input,
                          std::uint32_t inputLength, std::uint32_t outputLength, WirePlan& plan);

}  // namespace os::usb
