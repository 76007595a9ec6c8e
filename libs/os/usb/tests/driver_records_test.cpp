#include "os/usb/DriverRequests.h"

#include <gtest/gtest.h>

#include <vector>

namespace os::usb {
namespace {

using Bytes = std::vector<std::uint8_t>;
template <std::size_t N> Bytes bytesOf(const std::array<std::uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

TEST(DriverRequests, ControlHeaderSplitsTheRequestTypeAndPacksLittleEndian)
{
    // Vendor device-to-host to the device (0xC0), class host-to-device to an interface (0x21),
    // standard to an endpoint (0x02), class device-to-host to "other" (0xA3).
    const struct {
        std::uint8_t bmRequestType;
        Bytes packed;
    } cases[] = {
        {0xC0, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0xB3, 0x34, 0x12, 0x1C, 0x00, 0x02, 0x00}},
        {0x21, {0, 1, 0, 0, 0, 1, 0, 0, 0, 0xB3, 0x34, 0x12, 0x1C, 0x00, 0x02, 0x00}},
        {0x02, {0, 0, 0, 0, 0, 2, 0, 0, 0, 0xB3, 0x34, 0x12, 0x1C, 0x00, 0x02, 0x00}},
        {0xA3, {1, 1, 0, 0, 0, 3, 0, 0, 0, 0xB3, 0x34, 0x12, 0x1C, 0x00, 0x02, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.bmRequestType));
        EXPECT_EQ(bytesOf(USBControlHeader::fromSetup(c.bmRequestType, 0xB3, 0x1234, 0x001C, 2).pack()),
                  c.packed);
    }
    const auto h = USBControlHeader::fromSetup(0x40, 0x1D, 0xFFFE, 0xA55A, 0x0100);
    EXPECT_EQ(bytesOf(h.pack()),
              (Bytes{0, 2, 0, 0, 0, 0, 0, 0, 0, 0x1D, 0xFE, 0xFF, 0x5A, 0xA5, 0x00, 0x01}));
}

TEST(DriverRequests, DescriptorRequestCarriesTypeAndIndexOnly)
{
    EXPECT_EQ(bytesOf(USBDescriptorRequest{USBDescriptorRequest::stringType, 0xEE}.pack()),
              (Bytes{0, 0, 0, 0, 3, 0xEE, 0, 0}));
    EXPECT_EQ(bytesOf(USBDescriptorRequest{USBDescriptorRequest::deviceType, 0}.pack()),
              (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST(DriverRequests, DfuRepliesParseLittleEndian)
{
    const std::array<std::uint8_t, 7> info{2, 0x0B, 0xE8, 0x03, 0x00, 0x10, 0x99};
    const auto i = DFUFunctionalInfo::parse(info);
    EXPECT_EQ(i.mode, 2);
    EXPECT_EQ(i.bmAttributes, 0x0B);
    EXPECT_EQ(i.wDetachTimeOut, 1000);
    EXPECT_EQ(i.wTransferSize, 0x1000);

    const std::array<std::uint8_t, 6> status{0x0E, 0x01, 0x02, 0x03, 0x05, 0x07};
    const auto s = DFUStatus::parse(status);
    EXPECT_EQ(s.bStatus, 0x0E);
    EXPECT_EQ(s.bwPollTimeout, 0x030201u);
    EXPECT_EQ(s.bState, 5);
    EXPECT_EQ(s.iString, 7);
}

TEST(DriverRequests, DownloadBlockIsAlwaysWholeAndCapsItsData)
{
    static_assert(DFUDownloadBlock::size == 8196);
    DFUDownloadBlock block;
    block.setBlockNumber(0x0102);
    const std::vector<std::uint8_t> data(10, 0xAB);
    block.setData(data);
    EXPECT_EQ(block.bytes()[0], 0x02);
    EXPECT_EQ(block.bytes()[1], 0x01);
    EXPECT_EQ(block.bytes()[2], 10);
    EXPECT_EQ(block.bytes()[3], 0);
    EXPECT_EQ(block.bytes()[4], 0xAB);
    EXPECT_EQ(block.bytes()[13], 0xAB);
    EXPECT_EQ(block.bytes()[14], 0);

    const std::vector<std::uint8_t> tooMuch(DFUDownloadBlock::maxData + 5, 0x11);
    block.setData(tooMuch);
    EXPECT_EQ(block.dataLength(), DFUDownloadBlock::maxData);
    EXPECT_EQ(block.bytes()[DFUDownloadBlock::size - 1], 0x11);
    EXPECT_EQ(block.blockNumber(), 0x0102);
}

TEST(DriverRequests, WhatOneSidePacksTheOtherReadsBack)
{
    // The USB layer packs the inputs, the request mapping reads them; the replies go the other way.
    for (const std::uint8_t bm : {0x00, 0x21, 0x41, 0x80, 0xA1, 0xC0, 0xA3, 0x02}) {
        SCOPED_TRACE(int(bm));
        const auto sent = USBControlHeader::fromSetup(bm, 0x1D, 0xBEEF, 0x0102, 0x8001);
        const auto read = USBControlHeader::parse(sent.pack());
        EXPECT_EQ(read.direction, sent.direction);
        EXPECT_EQ(read.requestType, sent.requestType);
        EXPECT_EQ(read.recipient, sent.recipient);
        EXPECT_EQ(read.bRequest, 0x1D);
        EXPECT_EQ(read.wValue, 0xBEEF);
        EXPECT_EQ(read.wIndex, 0x0102);
        EXPECT_EQ(read.wLength, 0x8001);
    }

    const auto request = USBDescriptorRequest::parse(USBDescriptorRequest{3, 7, 0x0407}.pack());
    EXPECT_EQ(request.descriptorType, 3);
    EXPECT_EQ(request.descriptorIndex, 7);
    EXPECT_EQ(request.languageId, 0x0407);

    const DFUFunctionalInfo info{2, 0x0B, 1000, 0x1000, 1};
    EXPECT_EQ(bytesOf(info.pack()), (Bytes{2, 0x0B, 0xE8, 0x03, 0x00, 0x10, 1}));
    const auto again = DFUFunctionalInfo::parse(info.pack());
    EXPECT_EQ(again.wDetachTimeOut, 1000);
    EXPECT_EQ(again.wTransferSize, 0x1000);

    const auto driver = USBDriverInfo{1, 2, 3}.pack();
    EXPECT_EQ(bytesOf(driver), (Bytes{0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(USBDriverInfo::parse(driver).word(), 0x01020300u);

    DFUDownloadBlock block;
    block.setBlockNumber(0xA55A);
    block.setData(std::vector<std::uint8_t>(300, 1));
    const std::span<const std::uint8_t, DFUDownloadBlock::headerSize> header(block.bytes(), 4);
    EXPECT_EQ(DFUDownloadBlock::blockNumberOf(header), 0xA55A);
    EXPECT_EQ(DFUDownloadBlock::dataLengthOf(header), 300);
}

}  // namespace
}  // namespace os::usb
