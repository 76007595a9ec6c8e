#include "sim/DfuMachine.h"

#include <algorithm>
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
    endlessManifest_ = false;
    manifestStarted_ = false;
}

void DfuMachine::enterUpdateMode()
{
    state_ = dfuIdle;
    status_ = statusOk;
    endlessBusy_ = false;
    endlessManifest_ = false;
    manifestStarted_ = false;
}

void DfuMachine::advance(Clock::TimePoint now)
{
    if (state_ == dfuDnBusy && !endlessBusy_ && now >= busyUntil_) {
        state_ = dfuDnloadSync;
    }
    if (state_ == dfuManifest && !endlessManifest_ && now >= manifestUntil_) {
        manifested_ = true;
        state_ = config_.manifestationTolerant ? dfuManifestSync : dfuManifestWaitReset;
    }
    // The detach timer ran out without a reset: DFU is off until the next DETACH.
    if (state_ == appDetach && now >= detachUntil_) {
        state_ = appIdle;
    }
}

void DfuMachine::forceStall()
{
    if (inUpdateMode()) {
        state_ = dfuError;
        status_ = errStalledPacket;
    }
}

ResetOutcome DfuMachine::usbReset(bool applicationValid)
{
    if (state_ == appDetach) {
        return ResetOutcome::entersUpdateMode;
    }
    if (!inUpdateMode()) {
        return ResetOutcome::stays;
    }
    if (applicationValid) {
        return ResetOutcome::runsApplication;
    }
    // Nothing to run: the device stays with its DFU firmware and says why.
    state_ = dfuError;
    status_ = errFirmware;
    endlessBusy_ = false;
    endlessManifest_ = false;
    manifestStarted_ = false;
    return ResetOutcome::stays;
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

bool DfuMachine::tooEarly(Clock::TimePoint now) const
{
    return (state_ == dfuDnBusy && now < busyUntil_) || (state_ == dfuManifest && now < manifestUntil_);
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
            // wValue is the host's wDetachTimeOut; the device waits no longer than its own.
            state_ = appDetach;
            detachUntil_ = now + std::chrono::milliseconds(std::min(setup.wValue, config_.detachTimeoutMs));
            effects.detachRequested = true;
            return {};
        }
        // Any other request is stalled; a detached device then gives up on DFU until asked again.
        state_ = appIdle;
        return {UsbStatus::stall, {}};
    }
    if (tooEarly(now) && !config_.lenient) {
        // Still programming or manifesting: a strict device cannot answer before its time.
        return stall();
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
            busyUntil_ = now + std::chrono::milliseconds(endlessPollMs());
            return statusReply(endlessPollMs());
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
        if (r != reqGetStatus) {
            return stall();
        }
        if (endlessBusy_ && now >= busyUntil_) {
            // Never done: each poll in time is told to wait once more.
            busyUntil_ = now + std::chrono::milliseconds(endlessPollMs());
        }
        // Lenient only: polled before its time, answered with the time still to wait.
        return statusReply(msUntil(busyUntil_, now));

    case dfuDnloadIdle:
        if (r == reqDnload) {
            if (setup.wLength > 0) {
                return acceptBlock(setup, out, faults, effects);
            }
            // The zero-length block ends the data; its faults are manifestation's.
            endStatus_ = faults.status;
            endlessManifest_ = faults.endlessBusy;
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
            std::uint8_t code = verifyImage();
            if (code == statusOk) {
                code = endStatus_;
            }
            if (code != statusOk) {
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
        if (r != reqGetStatus) {
            return stall();
        }
        if (endlessManifest_ && now >= manifestUntil_) {
            manifestUntil_ = now + std::chrono::milliseconds(config_.manifestMs);
        }
        return statusReply(msUntil(manifestUntil_, now));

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
