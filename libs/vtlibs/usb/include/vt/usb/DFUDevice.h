#pragma once
// A USB device opened through the maker's DFU driver: whether it runs its application (mode 1) or
// its DFU firmware (mode 2), the DFU 1.1 class requests, the download of a firmware image with its
// manifestation wait, finding the device again after it re-enumerates, and paged vendor writes.
// Used from one thread at a time. Every wait goes through os::Clock.
#include <cstdint>
#include <string>

#include "vt/usb/DriverRequests.h"
#include "vt/usb/USBDevice.h"
#include "vt/usb/USBDeviceFilter.h"

namespace os {
class Event;
}

namespace VT::VHL2 {

// DFU 1.1 state numbers.
namespace dfuState {
inline constexpr std::uint8_t appIdle = 0;
inline constexpr std::uint8_t appDetach = 1;
inline constexpr std::uint8_t dfuIdle = 2;
inline constexpr std::uint8_t dfuDnloadSync = 3;
inline constexpr std::uint8_t dfuDnBusy = 4;
inline constexpr std::uint8_t dfuDnloadIdle = 5;
inline constexpr std::uint8_t dfuManifestSync = 6;
inline constexpr std::uint8_t dfuManifest = 7;
inline constexpr std::uint8_t dfuManifestWaitReset = 8;
inline constexpr std::uint8_t dfuUploadIdle = 9;
inline constexpr std::uint8_t dfuError = 10;
}  // namespace dfuState

// The bStatus values a download sets itself (DFU 1.1's errTARGET, errWRITE, errUNKNOWN).
namespace dfuDownloadStatus {
inline constexpr std::uint8_t noData = 1;
inline constexpr std::uint8_t notInDfuMode = 3;
inline constexpr std::uint8_t failed = 14;
}  // namespace dfuDownloadStatus

class DFUDevice : public USBDevice {
public:
    // How long a block may stay busy, and how many busy answers without a poll time-out it may
    // give in a row, before the download gives up; and how long a manifestation-tolerant device
    // may stay in manifestation.
    static constexpr std::uint32_t busyLimitMs = 30000;
    static constexpr std::uint32_t busyPollLimit = 10000;
    static constexpr std::uint32_t tolerantManifestLimitS = 60;
    // The manifestation wait of a device that is not manifestation tolerant, between two scans.
    static constexpr std::uint32_t nonTolerantIntervalMs = 10000;
    static constexpr std::uint32_t maxPollWaitMs = 1000;
    static constexpr std::uint32_t reopenPauseMs = 5000;

    DFUDevice() = default;

    // USBDevice::open, then true only when the device reported its DFU information with a mode
    // other than 0; a device that does not stays closed. The DFU fields are cleared first.
    bool open(const USBDeviceOSHandle& handle);

    // Notes the device's port before it sends DETACH, so that reopenInDfuMode can tell the detached
    // device from others when it has no serial number.
    bool detach();
    bool abort();
    // A reply shorter than its record fails and leaves `state` / `status` untouched.
    bool getState(std::uint8_t& state);
    bool getStatus(DFUStatus& status);
    // Ends an update: nothing to do for a device open in application mode, otherwise the driver's
    // finish request (also on a closed device).
    bool leaveDfuMode();

    // Revision word `index` (0 or 1) by the vendor read 0xB3; unchanged unless 2 bytes came back.
    bool readRevision(std::uint8_t index, std::uint32_t& revision);
    // `data` by vendor requests 0x1C + index, 256 bytes a page; only in DFU mode.
    bool writeVendorData(const std::uint8_t* data, std::uint32_t size, std::uint8_t index);
    // Full pages of 256 bytes with wValue counting up from the request's, then the rest (possibly
    // empty) as one last transfer. Sends nothing when the page numbers would not fit in wValue.
    bool controlWritePaged(const std::uint8_t* data, std::uint32_t size, USBControlRequest request);

    // One DNLOAD, then GETSTATUS polls while the device is busy (each wait at most maxPollWaitMs).
    bool downloadBlock(const DFUDownloadBlock& block, DFUStatus& status);
    // The DFU download sequence with the manifestation wait. On failure status.bStatus holds the
    // device's error status or one of dfuDownloadStatus (0 when a request failed before any status
    // was read).
    bool download(const std::uint8_t* data, std::uint32_t size, DFUStatus& status);

    // Detach has happened: close, pause, and open the device again under its update-mode product id,
    // matched by serial number; a device without one only when exactly one update-mode interface is
    // on the port the device was detached from (which it held until then). Nothing else is opened: another
    // device of the maker already in update mode is never taken for this one. True when the device
    // ends open (in DFU mode at once when it is).
    bool reopenInDfuMode();
    // The manifestation wait's arrival callback: reopens this device on the found interface when it
    // is the same device in application mode, and moves `state` to dfuManifestWaitReset.
    void reopenAfterManifest(const USBDeviceOSHandle& handle, const USBDeviceFilter& filter,
                             std::uint8_t& state);

    // When set, a download or paged write gives up at its next block, page or wait once `cancel` is
    // set, so that an owner shutting down need not wait for a whole transfer. A manual-reset event
    // (the waits must not consume it); not owned.
    void setCancelEvent(os::Event* cancel) { cancel_ = cancel; }

    std::uint8_t mode() const { return mode_; }
    std::uint8_t bmAttributes() const { return bmAttributes_; }
    // In milliseconds, as DFU 1.1 gives it; it bounds the wait for a device that is not
    // manifestation tolerant to come back.
    std::uint16_t wDetachTimeOut() const { return wDetachTimeOut_; }
    std::uint16_t wTransferSize() const { return wTransferSize_; }

protected:
    // Reads the DFU information; the fields are 0 unless a whole record came back.
    bool onOpened() override;

private:
    void clearDfuFields();
    bool cancelled() const;
    // Sleeps on os::Clock, or until the cancel event; false when cancelled.
    bool pause(std::uint32_t ms);
    // Plain DNLOAD of a block, without status polling.
    bool sendBlock(const DFUDownloadBlock& block);
    // The manifestation loop, from the state read after the last block.
    bool awaitManifestation(std::uint8_t state, DFUStatus& status);

    // The port the device was on when it was last detached.
    std::u16string detachedPort_;
    std::uint8_t mode_ = 0;
    std::uint8_t bmAttributes_ = 0;
    std::uint16_t wDetachTimeOut_ = 0;
    std::uint16_t wTransferSize_ = 0;
    os::Event* cancel_ = nullptr;
};

// reopenInDfuMode's arrival callback: opens `device` on the first found interface whose serial
// number is `serial`; nothing once the device is open, and nothing for an empty `serial` (which
// would match any device).
void openIfSerialMatches(const USBDeviceOSHandle& handle, const USBDeviceFilter& filter, DFUDevice* device,
                         const std::string& serial);

}  // namespace VT::VHL2
