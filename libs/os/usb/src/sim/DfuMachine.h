#pragma once
// The DFU 1.1 state machine of the simulated target, for its runtime interface (application mode)
// and its DFU-mode interface. Time-driven transitions (the end of a busy block, of manifestation)
// are taken in advance(), which the target calls with the current time before every request.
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

// Faults the bus aims at one block.
struct BlockFaults {
    std::uint8_t status = 0;  // error status reported after this block
    bool endlessBusy = false;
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

    Config config_;
    DfuState state_ = appIdle;
    std::uint8_t status_ = statusOk;
    std::vector<std::uint8_t> image_;
    std::uint32_t blocks_ = 0;             // data blocks of the current image
    std::uint8_t blockStatus_ = statusOk;  // what the GETSTATUS after the current block reports
    bool blockProgrammed_ = false;
    bool endlessBusy_ = false;
    bool manifestStarted_ = false;
    bool manifested_ = false;
    Clock::TimePoint busyUntil_{};
    Clock::TimePoint manifestUntil_{};
};

}  // namespace os::usb::sim
