#include "common/RequestMapping.h"

#include <algorithm>

#include "os/core/Error.h"

namespace os::usb {
namespace {
constexpr std::uint8_t kClassOut = 0x21;  // host-to-device, class, interface
constexpr std::uint8_t kClassIn = 0xA1;
constexpr std::uint16_t kDefaultLanguage = 0x0409;
constexpr std::uint32_t kDfuInfoSize = 7;
constexpr std::uint32_t kDriverInfoSize = 12;
constexpr std::uint32_t kControlHeaderSize = 16;
constexpr std::uint32_t kMaxBlock = 8192;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t clamp16(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>(std::min(a, b)); }

std::uint32_t dfuRequest(const FileDevice& d, std::uint8_t bmRequestType, std::uint8_t bRequest,
                         std::uint16_t wValue, std::uint16_t wLength, WirePlan& plan)
{
    if (!d.dfu) {
        return error::invalidFunction;
    }
    plan.kind = WirePlan::Kind::control;
    plan.setup = {bmRequestType, bRequest, wValue, d.dfu->number, wLength};
    return error::success;
}
}  // namespace

std::uint32_t planRequest(const FileDevice& d, std::uint32_t requestCode, const std::uint8_t* in,
                          std::uint32_t inLen, std::uint32_t outLen, WirePlan& plan)
{
    plan = WirePlan{};
    if (in == nullptr) {
        inLen = 0;
    }
    switch (requestCode) {
    case code::dfuGetInfo: {
        if (!d.dfu) {
            return error::invalidFunction;
        }
        if (outLen < kDfuInfoSize) {
            return error::insufficientBuffer;
        }
        const DfuFunctional f = d.dfu->dfu.value_or(DfuFunctional{});
        plan.reply = {static_cast<std::uint8_t>(d.dfu->protocol == 2 ? 2 : 1),
                      f.bmAttributes,
                      static_cast<std::uint8_t>(f.wDetachTimeOut),
                      static_cast<std::uint8_t>(f.wDetachTimeOut >> 8),
                      static_cast<std::uint8_t>(f.wTransferSize),
                      static_cast<std::uint8_t>(f.wTransferSize >> 8),
                      d.dfu->number};
        return error::success;
    }
    case code::dfuDetach: {
        const DfuFunctional f = d.dfu ? d.dfu->dfu.value_or(DfuFunctional{}) : DfuFunctional{};
        plan.resetAfterSuccess = (f.bmAttributes & dfuWillDetach) == 0;
        return dfuRequest(d, kClassOut, 0, f.wDetachTimeOut, 0, plan);
    }
    case code::dfuDnload: {
        if (inLen < 4) {
            return error::invalidParameter;
        }
        const std::uint16_t block = le16(in);
        const std::uint16_t length = le16(in + 2);
        if (length > kMaxBlock || 4u + length > inLen) {
            return error::invalidParameter;
        }
        const std::uint32_t e = dfuRequest(d, kClassOut, 1, block, length, plan);
        plan.out.assign(in + 4, in + 4 + length);
        return e;
    }
    case code::dfuGetStatus:
        return dfuRequest(d, kClassIn, 3, 0, clamp16(6, outLen), plan);
    case code::dfuClrStatus:
        return dfuRequest(d, kClassOut, 4, 0, 0, plan);
    case code::dfuGetState:
        return dfuRequest(d, kClassIn, 5, 0, clamp16(1, outLen), plan);
    case code::dfuAbort:
        return dfuRequest(d, kClassOut, 6, 0, 0, plan);
    case code::dfuFinish:
        plan.kind = WirePlan::Kind::reset;
        plan.reEnumerationIsSuccess = true;
        return error::success;
    case code::getDescriptor: {
        if (inLen < 8) {
            return error::invalidParameter;
        }
        const std::uint8_t type = in[4];
        const std::uint8_t index = in[5];
        std::uint16_t language = le16(in + 6);
        if (type == 3 && index != 0 && language == 0) {
            language = kDefaultLanguage;
            plan.stringLanguageFallback = true;
        }
        plan.kind = WirePlan::Kind::control;
        plan.setup = {0x80, 6, static_cast<std::uint16_t>((type << 8) | index), language,
                      clamp16(outLen, type == 2 ? 0xFFFF : 0xFF)};
        return error::success;
    }
    case code::controlTransfer: {
        if (inLen < kControlHeaderSize) {
            return error::invalidParameter;
        }
        const bool toHost = in[0] != 0;
        const std::uint32_t type = le32(in + 1);
        const std::uint32_t recipient = le32(in + 5);
        if (type > 3 || recipient > 31) {
            return error::invalidParameter;
        }
        plan.kind = WirePlan::Kind::control;
        plan.setup.bmRequestType = static_cast<std::uint8_t>((toHost ? 0x80 : 0) | (type << 5) | recipient);
        plan.setup.bRequest = in[9];
        plan.setup.wValue = le16(in + 10);
        plan.setup.wIndex = le16(in + 12);
        const std::uint16_t wLength = le16(in + 14);
        if (toHost) {
            plan.setup.wLength = clamp16(wLength, outLen);
        } else {
            plan.setup.wLength = clamp16(wLength, inLen - kControlHeaderSize);
            plan.out.assign(in + kControlHeaderSize, in + kControlHeaderSize + plan.setup.wLength);
        }
        return error::success;
    }
    case code::function810:
        return error::genFailure;
    case code::getDriverInfo:
        if (outLen < kDriverInfoSize) {
            return error::insufficientBuffer;
        }
        // Version 1.0.0 in bytes 2 to 4.
        plan.reply = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        return error::success;
    default:
        return error::invalidFunction;
    }
}

}  // namespace os::usb
