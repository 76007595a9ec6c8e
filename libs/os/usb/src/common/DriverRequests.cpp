#include "os/usb/DriverRequests.h"

#include <algorithm>

#include "os/core/LittleEndian.h"

namespace os::usb {

USBControlHeader USBControlHeader::fromSetup(std::uint8_t bmRequestType, std::uint8_t bRequest,
                                             std::uint16_t wValue, std::uint16_t wIndex,
                                             std::uint16_t wLength)
{
    USBControlHeader h;
    h.direction = (bmRequestType & 0x80) ? 1 : 0;
    h.requestType = (bmRequestType >> 5) & 0x03;
    h.recipient = bmRequestType & 0x03;
    h.bRequest = bRequest;
    h.wValue = wValue;
    h.wIndex = wIndex;
    h.wLength = wLength;
    return h;
}

std::array<std::uint8_t, USBControlHeader::size> USBControlHeader::pack() const
{
    std::array<std::uint8_t, size> b{};
    b[0] = direction;
    writeLe32(&b[1], requestType);
    writeLe32(&b[5], recipient);
    b[9] = bRequest;
    writeLe16(&b[10], wValue);
    writeLe16(&b[12], wIndex);
    writeLe16(&b[14], wLength);
    return b;
}

USBControlHeader USBControlHeader::parse(std::span<const std::uint8_t, size> b)
{
    USBControlHeader h;
    h.direction = b[0];
    h.requestType = readLe32(&b[1]);
    h.recipient = readLe32(&b[5]);
    h.bRequest = b[9];
    h.wValue = readLe16(&b[10]);
    h.wIndex = readLe16(&b[12]);
    h.wLength = readLe16(&b[14]);
    return h;
}

std::array<std::uint8_t, USBDescriptorRequest::size> USBDescriptorRequest::pack() const
{
    std::array<std::uint8_t, size> b{};
    b[4] = descriptorType;
    b[5] = descriptorIndex;
    writeLe16(&b[6], languageId);
    return b;
}

USBDescriptorRequest USBDescriptorRequest::parse(std::span<const std::uint8_t, size> b)
{
    return {b[4], b[5], readLe16(&b[6])};
}

std::array<std::uint8_t, DFUFunctionalInfo::size> DFUFunctionalInfo::pack() const
{
    std::array<std::uint8_t, size> b{};
    b[0] = mode;
    b[1] = bmAttributes;
    writeLe16(&b[2], wDetachTimeOut);
    writeLe16(&b[4], wTransferSize);
    b[6] = reserved;
    return b;
}

DFUFunctionalInfo DFUFunctionalInfo::parse(std::span<const std::uint8_t, size> b)
{
    return {b[0], b[1], readLe16(&b[2]), readLe16(&b[4]), b[6]};
}

DFUStatus DFUStatus::parse(std::span<const std::uint8_t, size> b)
{
    return {b[0], readLe24(&b[1]), b[4], b[5]};
}

void DFUDownloadBlock::setBlockNumber(std::uint16_t number) { writeLe16(&bytes_[0], number); }

void DFUDownloadBlock::setData(std::span<const std::uint8_t> data)
{
    const std::size_t n = std::min(data.size(), maxData);
    std::copy_n(data.begin(), n, bytes_.begin() + headerSize);
    writeLe16(&bytes_[2], static_cast<std::uint16_t>(n));
}

std::uint16_t DFUDownloadBlock::blockNumber() const
{
    return blockNumberOf(std::span<const std::uint8_t, headerSize>(bytes_.data(), headerSize));
}

std::uint16_t DFUDownloadBlock::dataLength() const
{
    return dataLengthOf(std::span<const std::uint8_t, headerSize>(bytes_.data(), headerSize));
}

std::uint16_t DFUDownloadBlock::blockNumberOf(std::span<const std::uint8_t, headerSize> header)
{
    return readLe16(&header[0]);
}

std::uint16_t DFUDownloadBlock::dataLengthOf(std::span<const std::uint8_t, headerSize> header)
{
    return readLe16(&header[2]);
}

std::uint32_t USBDriverInfo::word() const
{
    return (static_cast<std::uint32_t>(major) << 24) | (static_cast<std::uint32_t>(minor) << 16) |
           (static_cast<std::uint32_t>(patch) << 8);
}

std::array<std::uint8_t, USBDriverInfo::size> USBDriverInfo::pack() const
{
    std::array<std::uint8_t, size> b{};
    b[2] = major;
    b[3] = minor;
    b[4] = patch;
    return b;
}

USBDriverInfo USBDriverInfo::parse(std::span<const std::uint8_t, size> b) { return {b[2], b[3], b[4]}; }

}  // namespace os::usb
