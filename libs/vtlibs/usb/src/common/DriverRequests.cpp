#include "vt/usb/DriverRequests.h"

#include <algorithm>

namespace VT::VHL2 {
namespace {
void put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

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
    put32(&b[1], requestType);
    put32(&b[5], recipient);
    b[9] = bRequest;
    put16(&b[10], wValue);
    put16(&b[12], wIndex);
    put16(&b[14], wLength);
    return b;
}

std::array<std::uint8_t, USBDescriptorRequest::size> USBDescriptorRequest::pack() const
{
    std::array<std::uint8_t, size> b{};
    b[4] = descriptorType;
    b[5] = descriptorIndex;
    return b;
}

DFUFunctionalInfo DFUFunctionalInfo::parse(std::span<const std::uint8_t, size> b)
{
    DFUFunctionalInfo i;
    i.mode = b[0];
    i.bmAttributes = b[1];
    i.wDetachTimeOut = get16(&b[2]);
    i.wTransferSize = get16(&b[4]);
    i.reserved = b[6];
    return i;
}

DFUStatus DFUStatus::parse(std::span<const std::uint8_t, size> b)
{
    DFUStatus s;
    s.bStatus = b[0];
    s.bwPollTimeout = static_cast<std::uint32_t>(b[1]) | (static_cast<std::uint32_t>(b[2]) << 8) |
                      (static_cast<std::uint32_t>(b[3]) << 16);
    s.bState = b[4];
    s.iString = b[5];
    return s;
}

void DFUDownloadBlock::setBlockNumber(std::uint16_t number) { put16(&bytes_[0], number); }

void DFUDownloadBlock::setData(std::span<const std::uint8_t> data)
{
    const std::size_t n = std::min(data.size(), maxData);
    std::copy_n(data.begin(), n, bytes_.begin() + 4);
    put16(&bytes_[2], static_cast<std::uint16_t>(n));
}

std::uint16_t DFUDownloadBlock::blockNumber() const { return get16(&bytes_[0]); }
std::uint16_t DFUDownloadBlock::dataLength() const { return get16(&bytes_[2]); }

}  // namespace VT::VHL2
