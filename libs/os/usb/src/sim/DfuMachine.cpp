#include "sim/DfuMachine.h"

#include <chrono>

namespace os::usb::sim {
namespace {
bool isIn(const ControlSetup& s) { return s.deviceToHost(); }
bool wantsIn(std::uint8_t request)
{
    return request == reqGetStatus || request == reqGetState || request == reqUpload;
}
std::uint32_t msUntil(Clock::TimePoint t, Clock::TimePoint now)
{
    if (t <= now) {
        return 0;
    }
    const auto d = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
    return d > 0xFFFFFF ? 0xFFFFFFu : static_cast<std::uint32_t>(d);
}
}  // namespace

void DfuMachine::enterApplicationMode()
{
    state_ = appIdle;
    status_ = statusOk;
    endlessBusy_ = false;
    manifestStarted_ = false;
}

void DfuMachine::enterUpdateMode()
{
    state_ = dfuIdle;
    status_ = statusOk;
    endlessBusy_ = false;
    manifestStarted_ = false;
}

void DfuMachine::advance(Clock::TimePoint now)
{
    if (state_ == dfuDnBusy && !endlessBusy_ && now >= busyUntil_) {
        state_ = dfuDnloadSync;
    }
    if (state_ == dfuManifest && now >= manifestUntil_) {
        manifested_ = true;
        state_ = config_.manifestationTolerant ? dfuManifestSync : dfuManifestWaitReset;
    }
}

void DfuMachine::forceStall()
{
    if (inUpdateMode()) {
        state_ = dfuError;
        status_ = errStalledPacket;
    }
}

DfuReply DfuMachine::stall()
{
    forceStall();
    return {UsbStatus::stall, {}};
}

DfuReply DfuMachine::statusReply(std::uint32_t pollMs) const
{
    return {UsbStatus::success,
            {status_, static_cast<std::uint8_t>(pollMs), static_cast<std::uint8_t>(pollMs >> 8),
             static_cast<std::uint8_t>(pollMs >> 16), state_, 0}};
}

std::uint8_t DfuMachine::verifyImage() const
{
    if (image_.size() != config_.imageSize) {
        return errNotDone;
    }
    if (!config_.expectedImage.empty() && image_ != config_.expectedImage) {
        return errVerify;
    }
    return statusOk;
}

DfuReply DfuMachine::acceptBlock(const ControlSetup& setup, std::span<const std::uint8_t> out,
                                 const BlockFaults& faults, DfuEffects& effects)
{
    if (setup.wLength > config_.transferSize) {
        return stall();
    }
    if (state_ == dfuIdle) {
        image_.clear();
        blocks_ = 0;
        manifested_ = false;
        manifestStarted_ = false;
        effects.imageStarted = true;
    }
    blockStatus_ = statusOk;
    blockProgrammed_ = false;
    endlessBusy_ = faults.endlessBusy;
    if (setup.wValue != static_cast<std::uint16_t>(blocks_) ||
        image_.size() + out.size() > config_.imageSize) {
        blockStatus_ = errAddress;
    }
    if (faults.status != statusOk) {
        blockStatus_ = faults.status;
    }
    if (blockStatus_ == statusOk) {
        image_.insert(image_.end(), out.begin(), out.end());
    }
    ++blocks_;
    state_ = dfuDnloadSync;
    return {};
}

DfuReply DfuMachine::request(const ControlSetup& setup, std::span<const std::uint8_t> out,
                             Clock::TimePoint now, const BlockFaults& faults, DfuEffects& effects)
{
    const std::uint8_t r = setup.bRequest;
    if (!inUpdateMode()) {
        if (isIn(setup) == wantsIn(r) && (r == reqGetStatus || r == reqGetState)) {
            return r == reqGetStatus ? statusReply(0) : DfuReply{UsbStatus::success, {state_}};
        }
        if (r == reqDetach && !isIn(setup) && state_ == appIdle) {
            state_ = appDetach;
            effects.detachRequested = true;
            return {};
        }
        // Any other request is stalled; a detached device then gives up on DFU until asked again.
        state_ = appIdle;
        return {UsbStatus::stall, {}};
    }
    if (isIn(setup) != wantsIn(r)) {
        return stall();
    }
    if (r == reqGetState) {
        return {UsbStatus::success, {state_}};
    }

    switch (state_) {
    case dfuIdle:
        if (r == reqDnload && setup.wLength > 0) {
            return acceptBlock(setup, out, faults, effects);
        }
        if (r == reqAbort) {
            return {};
        }
        if (r == reqGetStatus) {
            return statusReply(0);
        }
        return stall();

    case dfuDnloadSync:
        if (r != reqGetStatus) {
            return stall();
        }
        if (blockStatus_ != statusOk) {
            status_ = blockStatus_;
            state_ = dfuError;
            return statusReply(0);
        }
        if (endlessBusy_) {
            state_ = dfuDnBusy;
            busyUntil_ = Clock::TimePoint::max();
            return statusReply(config_.pollMs > 0 ? config_.pollMs : 5);
        }
        if (!blockProgrammed_ && config_.pollMs > 0) {
            blockProgrammed_ = true;
            state_ = dfuDnBusy;
            busyUntil_ = now + std::chrono::milliseconds(config_.pollMs);
            return statusReply(config_.pollMs);
        }
        state_ = dfuDnloadIdle;
        return statusReply(0);

    case dfuDnBusy:
        // Polled before its time: answered with the time still to wait rather than a stall.
        if (r != reqGetStatus) {
            return stall();
        }
        return statusReply(endlessBusy_ ? (config_.pollMs > 0 ? config_.pollMs : 5)
                                        : msUntil(busyUntil_, now));

    case dfuDnloadIdle:
        if (r == reqDnload) {
            if (setup.wLength > 0) {
                return acceptBlock(setup, out, faults, effects);
            }
            state_ = dfuManifestSync;
            return {};
        }
        if (r == reqAbort) {
            state_ = dfuIdle;
            return {};
        }
        if (r == reqGetStatus) {
            return statusReply(0);
        }
        return stall();

    case dfuManifestSync:
        if (r != reqGetStatus) {
            return stall();
        }
        if (manifested_) {
            state_ = dfuIdle;
            return statusReply(0);
        }
        if (!manifestStarted_) {
            if (const std::uint8_t code = verifyImage(); code != statusOk) {
                status_ = code;
                state_ = dfuError;
                return statusReply(0);
            }
            manifestStarted_ = true;
            state_ = dfuManifest;
            manifestUntil_ = now + std::chrono::milliseconds(config_.manifestMs);
            effects.manifestationStarted = true;
            effects.manifestationEnds = manifestUntil_;
            return statusReply(config_.manifestMs);
        }
        return statusReply(0);

    case dfuManifest:
        if (r == reqGetStatus) {
            return statusReply(msUntil(manifestUntil_, now));
        }
        return stall();

    case dfuManifestWaitReset:
        if (r == reqGetStatus) {
            return statusReply(0);
        }
        return {UsbStatus::stall, {}};

    case dfuError:
        if (r == reqGetStatus) {
            return statusReply(0);
        }
        if (r == reqClrStatus) {
            status_ = statusOk;
            state_ = dfuIdle;
            return {};
        }
        return {UsbStatus::stall, {}};

    default:
        return stall();
    }
}

}  // namespace os::usb::sim
