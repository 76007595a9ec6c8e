#pragma once
// The request interface of the maker's drivers: the I/O control codes and the byte-packed
// little-endian records they carry, packed by the USB layer and read back by the request mapping
// (and the other way round for the replies).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace os::usb {

// DFU driver (device type 0x8086): function 0x900 reads the functional information, 0x901 + the
// DFU bRequest carries that class request.
inline constexpr std::uint32_t IOCTL_DFU_GET_INFO = 0x80862400;
inline constexpr std::uint32_t IOCTL_DFU_DETACH = 0x80862404;
inline constexpr std::uint32_t IOCTL_DFU_DNLOAD = 0x80862408;
inline constexpr std::uint32_t IOCTL_DFU_GETSTATUS = 0x80862410;
inline constexpr std::uint32_t IOCTL_DFU_CLRSTATUS = 0x80862414;
inline constexpr std::uint32_t IOCTL_DFU_GETSTATE = 0x80862418;
inline constexpr std::uint32_t IOCTL_DFU_ABORT = 0x8086241C;
inline constexpr std::uint32_t IOCTL_DFU_FINISH = 0x80862420;
// Common device requests (device type 0x8089).
inline constexpr std::uint32_t IOCTL_USBDEV_GET_DESCRIPTOR = 0x80892004;
inline constexpr std::uint32_t IOCTL_USBDEV_CONTROL_TRANSFER = 0x80892014;
inline constexpr std::uint32_t IOCTL_USBDEV_FUNCTION_810 =
    0x80892040;  // never sent; its general failure is success
inline constexpr std::uint32_t IOCTL_USBDEV_GET_DRIVER_INFO = 0x80892804;

// Input of IOCTL_USBDEV_CONTROL_TRANSFER, followed by the data of a host-to-device transfer.
struct USBControlHeader {
    static constexpr std::size_t size = 16;
    std::uint8_t direction = 0;     // 1 device-to-host, 0 host-to-device
    std::uint32_t requestType = 0;  // 0 standard, 1 class, 2 vendor
    std::uint32_t recipient = 0;    // 0 device, 1 interface, 2 endpoint, 3 other
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
    std::uint16_t wLength = 0;

    static USBControlHeader fromSetup(std::uint8_t bmRequestType, std::uint8_t bRequest, std::uint16_t wValue,
                                      std::uint16_t wIndex, std::uint16_t wLength);
    // Bytes 0 direction, 1-4 request type, 5-8 recipient, 9 bRequest, 10 wValue, 12 wIndex, 14 wLength.
    std::array<std::uint8_t, size> pack() const;
    static USBControlHeader parse(std::span<const std::uint8_t, size> bytes);
};

// Input of IOCTL_USBDEV_GET_DESCRIPTOR.
struct USBDescriptorRequest {
    static constexpr std::size_t size = 8;
    static constexpr std::uint8_t deviceType = 1;
    static constexpr std::uint8_t stringType = 3;
    std::uint8_t descriptorType = 0;
    std::uint8_t descriptorIndex = 0;
    std::uint16_t languageId = 0;  // the USB layer always sends 0

    // Bytes 0-3 zero, 4 type, 5 index, 6-7 language id.
    std::array<std::uint8_t, size> pack() const;
    static USBDescriptorRequest parse(std::span<const std::uint8_t, size> bytes);
};

// Output of IOCTL_DFU_GET_INFO.
struct DFUFunctionalInfo {
    static constexpr std::size_t size = 7;
    std::uint8_t mode = 0;          // 1 the application runs, 2 DFU mode
    std::uint8_t bmAttributes = 0;  // bit 2: manifestation tolerant
    std::uint16_t wDetachTimeOut = 0;
    std::uint16_t wTransferSize = 0;
    std::uint8_t reserved = 0;  // the driver puts the DFU interface's number here; nothing reads it

    std::array<std::uint8_t, size> pack() const;
    static DFUFunctionalInfo parse(std::span<const std::uint8_t, size> bytes);
};

// Output of IOCTL_DFU_GETSTATUS: the GETSTATUS reply.
struct DFUStatus {
    static constexpr std::size_t size = 6;
    std::uint8_t bStatus = 0;
    std::uint32_t bwPollTimeout = 0;  // milliseconds, 24 bits
    std::uint8_t bState = 0;
    std::uint8_t iString = 0;

    static DFUStatus parse(std::span<const std::uint8_t, size> bytes);
};

// Input of IOCTL_DFU_DNLOAD, always sent whole (size bytes) whatever its data length.
class DFUDownloadBlock {
public:
    static constexpr std::size_t headerSize = 4;
    static constexpr std::size_t maxData = 8192;
    static constexpr std::size_t size = headerSize + maxData;

    void setBlockNumber(std::uint16_t number);
    // Copies up to maxData bytes; the rest of the data area keeps its content.
    void setData(std::span<const std::uint8_t> data);
    std::uint16_t blockNumber() const;
    std::uint16_t dataLength() const;
    const std::uint8_t* bytes() const { return bytes_.data(); }

    // The header of a block's bytes: the block number, then the length of the data that follows.
    static std::uint16_t blockNumberOf(std::span<const std::uint8_t, headerSize> header);
    static std::uint16_t dataLengthOf(std::span<const std::uint8_t, headerSize> header);

private:
    std::array<std::uint8_t, size> bytes_{};
};

// Output of IOCTL_USBDEV_GET_DRIVER_INFO: the driver's version in bytes 2 to 4, the rest zero.
struct USBDriverInfo {
    static constexpr std::size_t size = 12;
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t patch = 0;

    // The version as one word: major x 2^24 + minor x 2^16 + patch x 2^8.
    std::uint32_t word() const;
    std::array<std::uint8_t, size> pack() const;
    static USBDriverInfo parse(std::span<const std::uint8_t, size> bytes);
};

}  // namespace os::usb
