// The hardware host's outcomes, from libusb's numbers to the driver layer's error numbers (no
// device is touched: the mapping alone).
#include <gtest/gtest.h>

#include "libusb/LibusbErrors.h"

using namespace os::usb;

TEST(LibusbErrors, LibusbCodesAndTransferOutcomesBecomeTheDriversErrorNumbers)
{
    const std::pair<int, std::uint32_t> codes[] = {
        {LIBUSB_SUCCESS, 0},
        {LIBUSB_ERROR_PIPE, 31},
        {LIBUSB_ERROR_NO_DEVICE, 1167},
        {LIBUSB_ERROR_NOT_FOUND, 1167},
        {LIBUSB_ERROR_IO, 1117},
        {LIBUSB_ERROR_ACCESS, 5},
        {LIBUSB_ERROR_BUSY, 170},
        {LIBUSB_ERROR_NO_MEM, 14},
        {LIBUSB_ERROR_OVERFLOW, 234},
        {LIBUSB_ERROR_TIMEOUT, 258},
        {LIBUSB_ERROR_INTERRUPTED, 1223},
        {LIBUSB_ERROR_OTHER, 1117},
    };
    for (const auto& [code, number] : codes) {
        EXPECT_EQ(toWin32Error(fromLibusbError(code)), number) << libusb_error_name(code);
    }
    const std::pair<libusb_transfer_status, std::uint32_t> outcomes[] = {
        {LIBUSB_TRANSFER_COMPLETED, 0},    {LIBUSB_TRANSFER_STALL, 31},     {LIBUSB_TRANSFER_NO_DEVICE, 1167},
        {LIBUSB_TRANSFER_ERROR, 1117},     {LIBUSB_TRANSFER_OVERFLOW, 234}, {LIBUSB_TRANSFER_TIMED_OUT, 258},
        {LIBUSB_TRANSFER_CANCELLED, 1223},
    };
    for (const auto& [outcome, number] : outcomes) {
        EXPECT_EQ(toWin32Error(fromTransferStatus(outcome)), number) << outcome;
    }
}
