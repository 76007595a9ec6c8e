#include "vt/usb/DriverRequests.h"

#include <gtest/gtest.h>

#include <vector>

namespace VT::VHL2 {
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

}  // namespace
}  // namespace VT::VHL2
