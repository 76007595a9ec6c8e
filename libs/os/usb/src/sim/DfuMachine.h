#pragma once
// The DFU 1.1 state machine of the simulated target, for its runtime interface (application mode)
// and its DFU-mode interface: a request in, a reply out, with the time passed in, so that it can
// answer any transport. Time-driven transitions (the end of a busy block, of manifestation, of the
// detach timer) are taken in advance(), which the owner calls with the current time before every
// request. Strict by default: a request while dfuDNBUSY or dfuMANIFEST before the poll time-out it
// announced has passed is stalled (and the device enters dfuERROR), as DFU 1.1's state table says.
#include <cstdint>
#include <span>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/UsbHost.h"

namespace os::usb::sim {

enum DfuState : std::uint8_t {
    appIdle = 0,
    appDetach = 1,
    dfuIdle = 2,
    dfuDnloadSync = 3,
    dfuDnBusy = 4,
    dfuDnloadIdle = 5,
    dfuManifestSync = 6,
    dfuManifest = 7,
    dfuManifestWaitReset = 8,
    dfuUploadIdle = 9,
    dfuError = 10,
};

enum DfuStatusCode : std::uint8_t {
    statusOk = 0,
    errTarget = 1,
    errWrite = 3,
    errVerify = 7,
    errAddress = 8,
    errNotDone = 9,
    errFirmware = 10,
    errStalledPacket = 15,
};

enum DfuRequest : std::uint8_t {
    reqDetach = 0,
    reqDnload = 1,
    reqUpload = 2,
    reqGetStatus = 3,
    reqClrStatus = 4,
    reqGetState = 5,
    reqAbort = 6,
};

struct DfuReply {
    UsbStatus status = UsbStatus::success;
    std::vector<std::uint8_t> data;
};

// What a request did beyond its reply, for the target to act on.
struct DfuEffects {
    bool detachRequested = false;
    bool imageStarted = false;  // the first block of a new image: the application is erased
    bool manifestationStarted = false;
    Clock::TimePoint manifestationEnds{};
};

// Faults the bus aims at one block; for the zero-length block they apply to manifestation.
struct BlockFaults {
    std::uint8_t status = 0;  // error status reported after this block
    bool endlessBusy = false;
};

// What a USB reset makes of the device.
enum class ResetOutcome : std::uint8_t {
    stays,             // in the mode it was (in DFU mode without a valid application: dfuERROR)
    entersUpdateMode,  // detached and reset in time: re-enumerates with its DFU firmware
    runsApplication,   // in DFU mode with a valid application: re-enumerates running it
};

class DfuMachine {
public:
    struct Config {
        std::uint16_t transferSize = 1024;
        bool manifestationTolerant = true;
        std::uint32_t pollMs = 5;
        std::uint32_t manifestMs = 100;
        std::size_t imageSize = 172288;
        std::vector<std::uint8_t> expectedImage;  // empty: any content of the right size
        std::uint16_t detachTimeoutMs = 1000;     // wDetachTimeOut: the longest detach timer
        bool lenient = false;                     // early polls answered, not stalled
    };
    explicit DfuMachine(Config config) : config_(std::move(config)) {}

    void enterApplicationMode();
    void enterUpdateMode();
    void setExpectedImage(std::vector<std::uint8_t> image) { config_.expectedImage = std::move(image); }

    void advance(Clock::TimePoint now);
    DfuReply request(const ControlSetup& setup, std::span<const std::uint8_t> out, Clock::TimePoint now,
                     const BlockFaults& faults, DfuEffects& effects);
    // A stall forced by a fault: in update mode the device then reports dfuERROR.
    void forceStall();
    // A USB reset at `now` (after advance(now)); `applicationValid` tells whether the device holds
    // an application it can run.
    ResetOutcome usbReset(bool applicationValid);

    DfuState state() const { return state_; }
    std::uint8_t status() const { return status_; }
    bool inUpdateMode() const { return state_ >= dfuIdle; }
    // A whole, correct image has been manifested since the last block of a new image began.
    bool manifested() const { return manifested_; }
    const std::vector<std::uint8_t>& image() const { return image_; }

private:
    DfuReply stall();
    DfuReply statusReply(std::uint32_t pollMs) const;
    DfuReply acceptBlock(const ControlSetup& setup, std::span<const std::uint8_t> out,
                         const BlockFaults& faults, DfuEffects& effects);
    std::uint8_t verifyImage() const;
    // A request that comes while the device is still busy with what it announced.
    bool tooEarly(Clock::TimePoint now) const;
    std::uint32_t endlessPollMs() const { return config_.pollMs > 0 ? config_.pollMs : 5; }

    Config config_;
    DfuState state_ = appIdle;
    std::uint8_t status_ = statusOk;
    std::vector<std::uint8_t> image_;
    std::uint32_t blocks_ = 0;             // data blocks of the current image
    std::uint8_t blockStatus_ = statusOk;  // what the GETSTATUS after the current block reports
    bool blockProgrammed_ = false;
    bool endlessBusy_ = false;
    std::uint8_t endStatus_ = statusOk;  // what manifestation reports, from the zero-length block
    bool endlessManifest_ = false;
    bool manifestStarted_ = false;
    bool manifested_ = false;
    Clock::TimePoint busyUntil_{};
    Clock::TimePoint manifestUntil_{};
    Clock::TimePoint detachUntil_{};
};

}  // namespace os::usb::sim
