#include "common/RequestMapping.h"

#include <algorithm>
#include <array>
#include <span>

#include "os/core/Error.h"

namespace os::usb {
namespace {
constexpr std::uint8_t classOut = 0x21;  // host-to-device, class, interface
constexpr std::uint8_t classIn = 0xA1;
constexpr std::uint16_t defaultLanguage = 0x0409;

struct Request {
    const FileDevice& device;
    const std::uint8_t* in;
    std::uint32_t inLength;
    std::uint32_t outLength;
};

std::uint16_t clamp16(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint16_t>(std::min(a, b)); }

// A DFU class request to the DFU interface; without one the driver knows no such request.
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

// The DFU requests that carry no input: host-to-device ones without data, and the state and
// status reads, whose reply is cut to the room given.
template <std::uint8_t bRequest> std::uint32_t dfuCommand(const Request& r, WirePlan& plan)
{
    return dfuRequest(r.device, classOut, bRequest, 0, 0, plan);
}
template <std::uint8_t bRequest, std::uint16_t replySize>
std::uint32_t dfuRead(const Request& r, WirePlan& plan)
{
    return dfuRequest(r.device, classIn, bRequest, 0, clamp16(replySize, r.outLength), plan);
}

std::uint32_t dfuGetInfo(const Request& r, WirePlan& plan)
{
    if (!r.device.dfu) {
        return error::invalidFunction;
    }
    if (r.outLength < DFUFunctionalInfo::size) {
        return error::insufficientBuffer;
    }
    const DfuFunctional f = r.device.dfu->dfu.value_or(DfuFunctional{});
    const DFUFunctionalInfo info{static_cast<std::uint8_t>(r.device.dfu->protocol == 2 ? 2 : 1),
                                 f.bmAttributes, f.wDetachTimeOut, f.wTransferSize, r.device.dfu->number};
    const auto bytes = info.pack();
    plan.reply.assign(bytes.begin(), bytes.end());
    return error::success;
}

std::uint32_t dfuDetach(const Request& r, WirePlan& plan)
{
    const DfuFunctional f = r.device.dfu ? r.device.dfu->dfu.value_or(DfuFunctional{}) : DfuFunctional{};
    plan.resetAfterSuccess = (f.bmAttributes & dfuWillDetach) == 0;
    return dfuRequest(r.device, classOut, 0, f.wDetachTimeOut, 0, plan);
}

std::uint32_t dfuDnload(const Request& r, WirePlan& plan)
{
    if (r.inLength < DFUDownloadBlock::headerSize) {
        return error::invalidParameter;
    }
    const std::span<const std::uint8_t, DFUDownloadBlock::headerSize> header(r.in,
                                                                             DFUDownloadBlock::headerSize);
    const std::uint16_t length = DFUDownloadBlock::dataLengthOf(header);
    if (length > DFUDownloadBlock::maxData || DFUDownloadBlock::headerSize + length > r.inLength) {
        return error::invalidParameter;
    }
    const std::uint32_t e =
        dfuRequest(r.device, classOut, 1, DFUDownloadBlock::blockNumberOf(header), length, plan);
    plan.out.assign(r.in + DFUDownloadBlock::headerSize, r.in + DFUDownloadBlock::headerSize + length);
    return e;
}

std::uint32_t dfuFinish(const Request&, WirePlan& plan)
{
    plan.kind = WirePlan::Kind::reset;
    plan.reEnumerationIsSuccess = true;
    return error::success;
}

std::uint32_t getDescriptor(const Request& r, WirePlan& plan)
{
    if (r.inLength < USBDescriptorRequest::size) {
        return error::invalidParameter;
    }
    USBDescriptorRequest d = USBDescriptorRequest::parse(
        std::span<const std::uint8_t, USBDescriptorRequest::size>(r.in, USBDescriptorRequest::size));
    if (d.descriptorType == USBDescriptorRequest::stringType && d.descriptorIndex != 0 && d.languageId == 0) {
        d.languageId = defaultLanguage;
        plan.stringLanguageFallback = true;
    }
    plan.kind = WirePlan::Kind::control;
    plan.setup = {0x80, 6, static_cast<std::uint16_t>((d.descriptorType << 8) | d.descriptorIndex),
                  d.languageId, clamp16(r.outLength, d.descriptorType == 2 ? 0xFFFF : 0xFF)};
    return error::success;
}

std::uint32_t controlTransfer(const Request& r, WirePlan& plan)
{
    if (r.inLength < USBControlHeader::size) {
        return error::invalidParameter;
    }
    const USBControlHeader h = USBControlHeader::parse(
        std::span<const std::uint8_t, USBControlHeader::size>(r.in, USBControlHeader::size));
    if (h.requestType > 3 || h.recipient > 31) {
        return error::invalidParameter;
    }
    const bool toHost = h.direction != 0;
    plan.kind = WirePlan::Kind::control;
    plan.setup.bmRequestType =
        static_cast<std::uint8_t>((toHost ? 0x80 : 0) | (h.requestType << 5) | h.recipient);
    plan.setup.bRequest = h.bRequest;
    plan.setup.wValue = h.wValue;
    plan.setup.wIndex = h.wIndex;
    if (toHost) {
        plan.setup.wLength = clamp16(h.wLength, r.outLength);
    } else {
        plan.setup.wLength =
            clamp16(h.wLength, r.inLength - static_cast<std::uint32_t>(USBControlHeader::size));
        plan.out.assign(r.in + USBControlHeader::size, r.in + USBControlHeader::size + plan.setup.wLength);
    }
    return error::success;
}

std::uint32_t function810(const Request&, WirePlan&) { return error::genFailure; }

std::uint32_t getDriverInfo(const Request& r, WirePlan& plan)
{
    if (r.outLength < USBDriverInfo::size) {
        return error::insufficientBuffer;
    }
    const auto bytes = USBDriverInfo{1, 0, 0}.pack();
    plan.reply.assign(bytes.begin(), bytes.end());
    return error::success;
}

struct Planner {
    std::uint32_t code;
    std::uint32_t (*plan)(const Request& request, WirePlan& plan);
};
constexpr std::array<Planner, 12> planners{{
    {IOCTL_DFU_GET_INFO, &dfuGetInfo},
    {IOCTL_DFU_DETACH, &dfuDetach},
    {IOCTL_DFU_DNLOAD, &dfuDnload},
    {IOCTL_DFU_GETSTATUS, &dfuRead<3, DFUStatus::size>},
    {IOCTL_DFU_CLRSTATUS, &dfuCommand<4>},
    {IOCTL_DFU_GETSTATE, &dfuRead<5, 1>},
    {IOCTL_DFU_ABORT, &dfuCommand<6>},
    {IOCTL_DFU_FINISH, &dfuFinish},
    {IOCTL_USBDEV_GET_DESCRIPTOR, &getDescriptor},
    {IOCTL_USBDEV_CONTROL_TRANSFER, &controlTransfer},
    {IOCTL_USBDEV_FUNCTION_810, &function810},
    {IOCTL_USBDEV_GET_DRIVER_INFO, &getDriverInfo},
}};
}  // namespace

std::uint32_t planRequest(const FileDevice& d, std::uint32_t requestCode, const std::uint8_t* in,
                          std::uint32_t inLen, std::uint32_t outLen, WirePlan& plan)
{
    plan = WirePlan{};
    const Request request{d, in, in == nullptr ? 0 : inLen, outLen};
    for (const Planner& p : planners) {
        if (p.code == requestCode) {
            return p.plan(request, plan);
        }
    }
    return error::invalidFunction;
}

}  // namespace os::usb
