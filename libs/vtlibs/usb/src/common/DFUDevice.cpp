#include "vt/usb/DFUDevice.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "os/core/Clock.h"
#include "os/core/Event.h"
#include "vt/gp/Log.h"
#include "vt/usb/DevicePath.h"
#include "vt/usb/DeviceTable.h"
#include "vt/usb/USBDeviceFactory.h"

namespace VT::VHL2 {
namespace {
constexpr std::uint32_t pageSize = 256;
constexpr std::uint8_t revisionRequest = 0xB3;
constexpr std::uint8_t vendorWriteRequest = 0x1C;
constexpr std::uint8_t vendorIn = 0xC0;            // device-to-host, vendor, device
constexpr std::uint8_t vendorOutInterface = 0x41;  // host-to-device, vendor, interface
constexpr std::uint8_t modeApplication = 1;
constexpr std::uint8_t modeDfu = 2;
constexpr std::uint8_t manifestationTolerant = 4;
constexpr std::uint16_t familyMask = 0xFFF0;
constexpr std::uint16_t updateModeBits = 2;

// The download's and the switch's diagnostics, which say why an update failed (level 2: written).
__attribute__((format(printf, 1, 2))) void logMessage(const char* format, ...)
{
    if (!VT::GP::isLogLevelEnabled(2))
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    VT::GP::logMessage(2, "%s: %s\n", "DFUDevice", text);
}

std::uint32_t request(DFUDevice& device, std::uint32_t code, const void* input = nullptr,
                      std::uint32_t inputLength = 0, void* output = nullptr, std::uint32_t outputLength = 0,
                      std::uint32_t* bytesReturned = nullptr)
{
    return device.deviceIoControl(code, input, inputLength, output, outputLength, bytesReturned, 0, nullptr);
}
}  // namespace

void DFUDevice::clearDfuFields()
{
    mode_ = 0;
    bmAttributes_ = 0;
    wDetachTimeOut_ = 0;
    wTransferSize_ = 0;
}

bool DFUDevice::open(const USBDeviceOSHandle& handle)
{
    clearDfuFields();
    if (!USBDevice::open(handle))
        return false;
    if (mode_ != 0)
        return true;
    // Not a device the DFU driver can describe: do not keep it open as if it were one.
    close();
    return false;
}

bool DFUDevice::onOpened()
{
    // Stale fields of an earlier device would let a failed read pass for the new device's.
    clearDfuFields();
    std::array<std::uint8_t, DFUFunctionalInfo::size> reply{};
    std::uint32_t count = 0;
    if (request(*this, IOCTL_DFU_GET_INFO, nullptr, 0, reply.data(), static_cast<std::uint32_t>(reply.size()),
                &count) != 0)
        return false;
    // Byte 6 is not used: six bytes make a whole record.
    if (count < 6)
        return false;
    const DFUFunctionalInfo info =
        DFUFunctionalInfo::parse(std::span<const std::uint8_t, DFUFunctionalInfo::size>(reply));
    mode_ = info.mode;
    bmAttributes_ = info.bmAttributes;
    wDetachTimeOut_ = info.wDetachTimeOut;
    wTransferSize_ = info.wTransferSize;
    return true;
}

bool DFUDevice::detach()
{
    if (isOpen())
        detachedPort_ = deviceInstanceOf(path());
    return request(*this, IOCTL_DFU_DETACH) == 0;
}

bool DFUDevice::abort() { return request(*this, IOCTL_DFU_ABORT) == 0; }

bool DFUDevice::getState(std::uint8_t& state)
{
    std::uint8_t reply = 0;
    std::uint32_t count = 0;
    if (request(*this, IOCTL_DFU_GETSTATE, nullptr, 0, &reply, 1, &count) != 0 || count < 1)
        return false;
    state = reply;
    return true;
}

bool DFUDevice::getStatus(DFUStatus& status)
{
    std::array<std::uint8_t, DFUStatus::size> reply{};
    std::uint32_t count = 0;
    if (request(*this, IOCTL_DFU_GETSTATUS, nullptr, 0, reply.data(),
                static_cast<std::uint32_t>(reply.size()), &count) != 0 ||
        count < DFUStatus::size)
        return false;
    status = DFUStatus::parse(std::span<const std::uint8_t, DFUStatus::size>(reply));
    return true;
}

bool DFUDevice::leaveDfuMode()
{
    if (isOpen() && mode_ == modeApplication)
        return true;
    return request(*this, IOCTL_DFU_FINISH) == 0;
}

bool DFUDevice::readRevision(std::uint8_t index, std::uint32_t& revision)
{
    std::array<std::uint8_t, 2> reply{};
    USBControlRequest r;
    r.bmRequestType = vendorIn;
    r.bRequest = revisionRequest;
    r.wValue = 0;
    r.wIndex = static_cast<std::uint16_t>(vendorWriteRequest + index);
    r.wLength = 2;
    r.data = reply.data();
    if (controlTransfer(r) != 0 || r.transferred < 2)
        return false;
    revision = reply[0] + 256u * reply[1];
    return true;
}

bool DFUDevice::writeVendorData(const std::uint8_t* data, std::uint32_t size, std::uint8_t index)
{
    USBControlRequest r;
    r.bmRequestType = vendorOutInterface;
    r.bRequest = static_cast<std::uint8_t>(vendorWriteRequest + index);
    return controlWritePaged(data, size, r);
}

bool DFUDevice::controlWritePaged(const std::uint8_t* data, std::uint32_t size, USBControlRequest request)
{
    if (data == nullptr || size == 0)
        return false;
    if (mode_ != modeDfu) {
        // A device that came back in application mode (one that is not manifestation tolerant)
        // refuses these writes: say which write and why, or the update fails without a word.
        if (VT::GP::isLogLevelEnabled(2))
            VT::GP::logMessage(2, "%s: vendor write 0x%02X refused: the device is %s, not in DFU mode\n",
                               "DFUDevice", request.bRequest,
                               !isOpen()                  ? "closed"
                               : mode_ == modeApplication ? "in application mode"
                                                          : "in no known mode");
        return false;
    }
    const std::uint32_t pages = size / pageSize;
    const std::uint32_t rest = size % pageSize;
    // Pages are counted in the 16-bit wValue: with more than it can number, the count would wrap
    // and the loop would go on reading beyond the data.
    if (pages > 0xFFFFu)
        return false;

    // A host-to-device transfer only reads its data.
    auto* cursor = const_cast<std::uint8_t*>(data);
    request.wLength = pageSize;
    while (request.wValue < pages) {
        if (cancelled())
            return false;
        request.data = cursor;
        if (controlTransfer(request) != 0)
            return false;
        cursor += pageSize;
        ++request.wValue;
    }
    if (cancelled())
        return false;
    request.wLength = static_cast<std::uint16_t>(rest);
    request.data = cursor;
    return controlTransfer(request) == 0;
}

bool DFUDevice::cancelled() const { return cancel_ != nullptr && cancel_->isSet(); }

bool DFUDevice::pause(std::uint32_t ms)
{
    if (cancel_ == nullptr) {
        os::Clock::current().sleepFor(std::chrono::milliseconds(ms));
        return true;
    }
    return os::waitForEvent(*cancel_, ms) != os::waitObject0;
}

bool DFUDevice::sendBlock(const DFUDownloadBlock& block)
{
    return request(*this, IOCTL_DFU_DNLOAD, block.bytes(),
                   static_cast<std::uint32_t>(DFUDownloadBlock::size)) == 0;
}

bool DFUDevice::downloadBlock(const DFUDownloadBlock& block, DFUStatus& status)
{
    const unsigned number = block.blockNumber();
    if (!sendBlock(block)) {
        logMessage("block %u: DNLOAD failed", number);
        return false;
    }

    os::Clock& clock = os::Clock::current();
    const os::Clock::TimePoint start = clock.now();
    std::uint32_t pollsWithoutWait = 0;
    std::uint32_t lastWait = 0;
    for (;;) {
        if (!getStatus(status)) {
            // A strict device stalls a poll that comes before the time it asked for; a wait cut
            // to maxPollWaitMs is one.
            logMessage("block %u: GETSTATUS failed%s", number,
                       lastWait == maxPollWaitMs ? " after a poll wait cut to 1000 ms" : "");
            return false;
        }
        if (status.bStatus != 0) {
            logMessage("block %u: the device reports status %u in state %u", number,
                       static_cast<unsigned>(status.bStatus), static_cast<unsigned>(status.bState));
            return false;
        }
        if (status.bState == dfuState::dfuDnloadIdle)
            return true;
        if (status.bState != dfuState::dfuDnBusy) {
            logMessage("block %u: the device reports state %u", number, static_cast<unsigned>(status.bState));
            return false;
        }
        const std::uint32_t wait = std::min(status.bwPollTimeout, maxPollWaitMs);
        lastWait = wait;
        pollsWithoutWait = wait == 0 ? pollsWithoutWait + 1 : 0;
        // A device that stays busy must not hold the download for ever.
        if (pollsWithoutWait >= busyPollLimit ||
            clock.now() - start >= std::chrono::milliseconds(busyLimitMs) || (wait != 0 && !pause(wait)) ||
            cancelled()) {
            status.bStatus = dfuDownloadStatus::failed;
            logMessage("block %u: %s", number, cancelled() ? "given up" : "the device stays busy");
            return false;
        }
    }
}

bool DFUDevice::download(const std::uint8_t* data, std::uint32_t size, DFUStatus& status)
{
    status = DFUStatus{};
    if (data == nullptr || size == 0) {
        status.bStatus = dfuDownloadStatus::noData;
        return false;
    }
    if (mode_ != modeDfu) {
        status.bStatus = dfuDownloadStatus::notInDfuMode;
        return false;
    }
    if (wTransferSize_ == 0 || wTransferSize_ >= DFUDownloadBlock::maxData) {
        status.bStatus = dfuDownloadStatus::failed;
        if (VT::GP::isLogLevelEnabled(2))
            VT::GP::logMessage(2, "%s: Unsupported wTransferSize (%d)\n", "DFUDevice", wTransferSize_);
        return false;
    }

    // One block buffer of 8 KiB: kept off the stack of the worker thread.
    auto block = std::make_unique<DFUDownloadBlock>();
    const std::uint32_t blockSize = wTransferSize_;
    const std::uint32_t fullBlocks = size / blockSize;
    const std::uint32_t rest = size - fullBlocks * blockSize;
    const auto sendData = [&](std::uint32_t number, std::uint32_t length) {
        if (cancelled()) {
            status.bStatus = dfuDownloadStatus::failed;
            return false;
        }
        block->setBlockNumber(static_cast<std::uint16_t>(number));
        block->setData({data + static_cast<std::size_t>(number) * blockSize, length});
        return downloadBlock(*block, status);
    };
    for (std::uint32_t n = 0; n < fullBlocks; ++n)
        if (!sendData(n, blockSize))
            return false;
    if (rest != 0 && !sendData(fullBlocks, rest))
        return false;

    // End of data: the zero-length block carries the number n whether or not a short block went
    // before it.
    block->setBlockNumber(static_cast<std::uint16_t>(fullBlocks));
    block->setData({});
    if (!sendBlock(*block)) {
        status.bStatus = dfuDownloadStatus::failed;
        logMessage("the zero-length block that ends the data failed");
        return false;
    }

    std::uint8_t state = dfuState::dfuError;
    getState(state);
    return awaitManifestation(state, status);
}

bool DFUDevice::awaitManifestation(std::uint8_t state, DFUStatus& status)
{
    USBDeviceFactory factory;
    factory.setCallbacks(
        [this, &state](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) {
            reopenAfterManifest(handle, filter, state);
        },
        {});

    // Milliseconds throughout: wDetachTimeOut is given in them (DFU 1.1), at most 65,535.
    const bool tolerant = (bmAttributes_ & manifestationTolerant) != 0;
    const std::uint32_t interval = tolerant ? 1000 : nonTolerantIntervalMs;
    std::uint32_t elapsed = 0;

    while (status.bStatus == 0) {
        switch (state) {
        case dfuState::appIdle:
        case dfuState::dfuManifestWaitReset:
            status.bState = state;
            status.bStatus = 0;
            return true;
        case dfuState::dfuIdle:
            return getStatus(status) && status.bStatus == 0;
        case dfuState::dfuManifestSync: {
            DFUStatus reported;
            if (getStatus(reported)) {
                status = reported;
                if (status.bStatus != 0) {
                    logMessage("manifestation: the device reports status %u",
                               static_cast<unsigned>(status.bStatus));
                    return false;
                }
            }
            state = dfuState::dfuManifest;
            break;
        }
        case dfuState::dfuManifest:
            if (!pause(interval)) {
                status.bStatus = dfuDownloadStatus::failed;
                break;
            }
            if (tolerant) {
                if (!getState(state))
                    status.bStatus = dfuDownloadStatus::failed;
                elapsed += interval;
                if (status.bStatus != 0) {
                    logMessage("the device did not answer GETSTATE during manifestation");
                } else if (elapsed >= tolerantManifestLimitS * 1000 &&
                           (state == dfuState::dfuManifest || state == dfuState::dfuManifestSync)) {
                    // A tolerant device that never leaves manifestation must not hold the download.
                    status.bStatus = dfuDownloadStatus::failed;
                    logMessage("the device was still in manifestation after %u s", tolerantManifestLimitS);
                }
            } else {
                if (elapsed > wDetachTimeOut_) {
                    status.bStatus = dfuDownloadStatus::failed;
                    logMessage("the device is not manifestation tolerant and was not back in application "
                               "mode within its wDetachTimeOut of %u ms (looked for %u times)",
                               static_cast<unsigned>(wDetachTimeOut_),
                               static_cast<unsigned>(elapsed / nonTolerantIntervalMs));
                } else if (const USBDeviceFilter* record = findDeviceFilterByProduct(
                               static_cast<std::uint16_t>(info().productId & familyMask), kindVendorDriver)) {
                    factory.scan(*record, false);
                    factory.stop();
                }
                elapsed += interval;
            }
            break;
        default:
            status.bStatus = dfuDownloadStatus::failed;
            logMessage("the device reported state %u after the end of the data",
                       static_cast<unsigned>(state));
            break;
        }
    }
    return false;
}

void DFUDevice::reopenAfterManifest(const USBDeviceOSHandle& handle, const USBDeviceFilter& /*filter*/,
                                    std::uint8_t& state)
{
    USBDeviceInfo found;
    if (!VT::VHL2::readDeviceInfo(handle.path, found, true))
        return;
    const USBDeviceInfo mine = info();
    if (found.productId != (mine.productId & familyMask) || found.serialNumber != mine.serialNumber)
        return;
    close();
    USBDevice::open(handle);
    state = dfuState::dfuManifestWaitReset;
}

bool DFUDevice::reopenInDfuMode()
{
    if (isOpen() && mode_ == modeDfu)
        return true;

    const USBDeviceInfo description = info();
    const std::uint16_t family = static_cast<std::uint16_t>(description.productId & familyMask);
    const USBDeviceFilter* record = findDeviceFilter(description.vendorId, family, kindVendorDriver);
    if (record == nullptr)
        return false;

    // Without a serial number only the port tells the device from another of the maker's already
    // in update mode: the detached device held its port until it left, so an update-mode interface
    // there now is the one it came back as.
    const std::u16string port = !detachedPort_.empty() ? detachedPort_ : deviceInstanceOf(path());
    if (isOpen()) {
        close();
        os::Clock::current().sleepFor(std::chrono::milliseconds(reopenPauseMs));
    }

    USBDeviceFilter wanted = *record;
    wanted.productId = static_cast<std::uint16_t>(family | updateModeBits);

    USBDeviceFactory factory;
    const std::string serial = description.serialNumber;
    std::vector<std::u16string> onPort;
    factory.setCallbacks(
        [this, &serial, &port, &onPort](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) {
            if (!serial.empty())
                openIfSerialMatches(handle, filter, this, serial);
            else if (!port.empty() && deviceInstanceOf(handle.path) == port)
                onPort.push_back(handle.path);
        },
        {});
    factory.scan(wanted, false);
    factory.stop();
    if (serial.empty()) {
        if (onPort.size() == 1)
            USBDevice::open({onPort.front()});
        else
            logMessage("the device has no serial number and %s on its port after the detach",
                       onPort.empty() ? "no update-mode interface appeared"
                                      : "several update-mode interfaces are");
    }
    return isOpen();
}

void openIfSerialMatches(const USBDeviceOSHandle& handle, const USBDeviceFilter& filter, DFUDevice* device,
                         const std::string& serial)
{
    if (device == nullptr || device->isOpen() || serial.empty())
        return;
    USBDeviceInfo found;
    if (filter.readDeviceInfo(handle.path, found, true) && found.serialNumber == serial)
        device->USBDevice::open(handle);
}

}  // namespace VT::VHL2
