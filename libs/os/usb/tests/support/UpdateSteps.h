#pragma once
// The steps of a firmware update carried out with plain driver requests, so that tests of the
// simulated target can walk it through a whole update and through each fault.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/usb/Driver.h"

namespace usbtest {

// Deterministic stand-in images of the two sizes the target wants.
std::vector<std::uint8_t> testImage(std::size_t size, std::uint32_t seed);

// The one present path of the DFU driver's class, or empty.
std::u16string dfuPath();
std::string serialOf(os::usb::DeviceFile* file);
std::uint16_t bcdDeviceOf(os::usb::DeviceFile* file);
// The revision word of sub-processor `index`, or -1 when it cannot be read.
int revisionOf(os::usb::DeviceFile* file, int index);

struct DownloadOutcome {
    bool ok = false;
    int failedBlock = -1;     // the block whose request or status failed
    std::uint32_t error = 0;  // of the failed request
    std::uint8_t status = 0;  // the last DFU status read
    std::uint8_t state = 0;   // the last DFU state read
    int busyPolls = 0;
};
// Blocks of `transferSize`, each polled until dfuDNLOAD-IDLE (at most `maxPolls` polls), then the
// zero-length block. Polls wait bwPollTimeout on os::Clock.
DownloadOutcome download(os::usb::DeviceFile* file, std::span<const std::uint8_t> image,
                         std::uint16_t transferSize, int maxPolls = 50);
// After the zero-length block: status and state polls, waiting as the device asks, until dfuIDLE
// (true) or dfuERROR / dfuMANIFEST-WAIT-RESET / a failed request (false).
bool manifest(os::usb::DeviceFile* file, std::uint8_t& lastState);
// Pages of 256 bytes with wValue 0, 1, ..., then the rest (possibly empty); the first error.
std::uint32_t writePaged(os::usb::DeviceFile* file, std::uint8_t request, std::span<const std::uint8_t> data);

}  // namespace usbtest
