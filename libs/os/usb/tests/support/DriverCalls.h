#pragma once
// Small helpers for driving the driver layer in tests: request records, blocking calls, paths.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/usb/Driver.h"

namespace usbtest {

namespace code {
inline constexpr std::uint32_t dfuGetInfo = 0x80862400;
inline constexpr std::uint32_t dfuDetach = 0x80862404;
inline constexpr std::uint32_t dfuDnload = 0x80862408;
inline constexpr std::uint32_t dfuGetStatus = 0x80862410;
inline constexpr std::uint32_t dfuClrStatus = 0x80862414;
inline constexpr std::uint32_t dfuGetState = 0x80862418;
inline constexpr std::uint32_t dfuAbort = 0x8086241C;
inline constexpr std::uint32_t dfuFinish = 0x80862420;
inline constexpr std::uint32_t getDescriptor = 0x80892004;
inline constexpr std::uint32_t controlTransfer = 0x80892014;
inline constexpr std::uint32_t function810 = 0x80892040;
inline constexpr std::uint32_t getDriverInfo = 0x80892804;
}  // namespace code

std::string narrow(const std::u16string& s);

// The paths of one interface class now present.
std::vector<std::string> paths(const os::usb::Guid& interfaceClass);

// An open file that closes itself.
class File {
public:
    explicit File(const os::usb::Guid& interfaceClass);  // the first path of the class
    explicit File(std::u16string_view path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    os::usb::DeviceFile* get() const { return file_; }
    explicit operator bool() const { return file_ != nullptr; }
    std::uint32_t openError() const { return openError_; }

private:
    os::usb::DeviceFile* file_ = nullptr;
    std::uint32_t openError_ = 0;
};

struct Result {
    bool ok = false;
    std::uint32_t error = 0;
    std::uint32_t bytes = 0;
    std::vector<std::uint8_t> output;
};
// A blocking request (no overlapped record) with `outputRoom` bytes of room.
Result call(os::usb::DeviceFile* file, std::uint32_t code, std::span<const std::uint8_t> input = {},
            std::uint32_t outputRoom = 0);

std::array<std::uint8_t, 8> descriptorRequest(std::uint8_t type, std::uint8_t index,
                                              std::uint16_t language = 0);
std::vector<std::uint8_t> controlInput(std::uint8_t bmRequestType, std::uint8_t bRequest,
                                       std::uint16_t wValue, std::uint16_t wIndex, std::uint16_t wLength,
                                       std::span<const std::uint8_t> data = {});
std::vector<std::uint8_t> dnloadBlock(std::uint16_t number, std::span<const std::uint8_t> data);

// DFU requests of the DFU driver's file, answering the status record or the state.
struct DfuStatusReply {
    bool ok = false;
    std::uint8_t status = 0;
    std::uint32_t pollMs = 0;
    std::uint8_t state = 0;
};
DfuStatusReply getStatus(os::usb::DeviceFile* file);

}  // namespace usbtest
