// The simulated target's DFU 1.1 state machine against the standard's state transition table:
// every state's answer to each request (a request while busy or manifesting before the announced
// poll time-out stalls), the time-driven transitions, USB resets, and the checks of the image.
#include <gtest/gtest.h>

#include <chrono>

#include "sim/DfuMachine.h"

using namespace std::chrono_literals;
using namespace os::usb::sim;
using os::usb::ControlSetup;
using os::usb::UsbStatus;

namespace {
constexpr std::uint16_t transferSize = 16;
constexpr std::size_t imageSize = 32;
const os::Clock::TimePoint t0{std::chrono::seconds(1000)};

DfuMachine::Config config(bool tolerant = true, std::uint32_t pollMs = 5, bool lenient = false)
{
    DfuMachine::Config c;
    c.lenient = lenient;
    c.detachTimeoutMs = 1000;
    c.transferSize = transferSize;
    c.manifestationTolerant = tolerant;
    c.pollMs = pollMs;
    c.manifestMs = 100;
    c.imageSize = imageSize;
    return c;
}

ControlSetup setupFor(std::uint8_t request, std::uint16_t wValue = 0, std::uint16_t wLength = 0)
{
    const bool in = request == reqGetStatus || request == reqGetState || request == reqUpload;
    if (in && wLength == 0) {
        wLength = request == reqGetStatus ? 6 : 1;
    }
    return {static_cast<std::uint8_t>(in ? 0xA1 : 0x21), request, wValue, 0, wLength};
}

struct Driver {
    DfuMachine m;
    os::Clock::TimePoint now = t0;
    std::uint16_t block = 0;

    explicit Driver(DfuMachine::Config c = config()) : m(std::move(c)) {}

    // DETACH carries `length` as its wValue, the host's wDetachTimeOut (1000 ms unless given).
    DfuReply send(std::uint8_t request, std::uint16_t length = 0, BlockFaults faults = {})
    {
        m.advance(now);
        DfuEffects fx;
        std::vector<std::uint8_t> data(request == reqDnload ? length : 0, static_cast<std::uint8_t>(block));
        const std::uint16_t value = request == reqDnload   ? block
                                    : request == reqDetach ? (length != 0 ? length : 1000)
                                                           : 0;
        if (request == reqDetach) {
            length = 0;
        }
        if (request == reqDnload && length > 0) {
            ++block;
        }
        return m.request(setupFor(request, value, length), data, now, faults, fx);
    }
    void wait(os::Clock::Duration d)
    {
        now += d;
        m.advance(now);
    }

    // Reaches a state by the requests a host would send.
    void reach(DfuState s)
    {
        switch (s) {
        case appIdle:
            m.enterApplicationMode();
            return;
        case appDetach:
            m.enterApplicationMode();
            send(reqDetach);
            return;
        case dfuIdle:
            m.enterUpdateMode();
            return;
        case dfuDnloadSync:
            reach(dfuIdle);
            send(reqDnload, transferSize);
            return;
        case dfuDnBusy:
            reach(dfuDnloadSync);
            send(reqGetStatus);
            return;
        case dfuDnloadIdle:
            reach(dfuDnBusy);
            wait(5ms);
            send(reqGetStatus);
            return;
        case dfuManifestSync:
            reach(dfuDnloadIdle);
            send(reqDnload, transferSize);
            wait(5ms);
            send(reqGetStatus);
            wait(5ms);
            send(reqGetStatus);
            send(reqDnload, 0);
            return;
        case dfuManifest:
            reach(dfuManifestSync);
            send(reqGetStatus);
            return;
        case dfuError:
            reach(dfuIdle);
            send(reqDnload, 0);
            return;
        default:
            return;
        }
    }
};
}  // namespace

TEST(DfuMachine, EachStateAnswersEachRequestAsDfuSays)
{
    struct Case {
        DfuState from;
        std::uint8_t request;
        std::uint16_t length;
        UsbStatus status;
        DfuState to;
    };
    const Case cases[] = {
        {appIdle, reqDetach, 0, UsbStatus::success, appDetach},
        {appIdle, reqGetStatus, 0, UsbStatus::success, appIdle},
        {appIdle, reqGetState, 0, UsbStatus::success, appIdle},
        {appIdle, reqDnload, transferSize, UsbStatus::stall, appIdle},
        {appIdle, reqAbort, 0, UsbStatus::stall, appIdle},
        {appDetach, reqGetStatus, 0, UsbStatus::success, appDetach},
        {appDetach, reqGetState, 0, UsbStatus::success, appDetach},
        {appDetach, reqDetach, 0, UsbStatus::stall, appIdle},
        {appDetach, reqAbort, 0, UsbStatus::stall, appIdle},
        {dfuIdle, reqDnload, transferSize, UsbStatus::success, dfuDnloadSync},
        {dfuIdle, reqDnload, 0, UsbStatus::stall, dfuError},
        {dfuIdle, reqDnload, transferSize + 1, UsbStatus::stall, dfuError},
        {dfuIdle, reqAbort, 0, UsbStatus::success, dfuIdle},
        {dfuIdle, reqGetStatus, 0, UsbStatus::success, dfuIdle},
        {dfuIdle, reqUpload, 0, UsbStatus::stall, dfuError},
        {dfuIdle, reqDetach, 0, UsbStatus::stall, dfuError},
        {dfuIdle, reqClrStatus, 0, UsbStatus::stall, dfuError},
        {dfuDnloadSync, reqGetStatus, 0, UsbStatus::success, dfuDnBusy},
        {dfuDnloadSync, reqGetState, 0, UsbStatus::success, dfuDnloadSync},
        {dfuDnloadSync, reqDnload, transferSize, UsbStatus::stall, dfuError},
        {dfuDnloadSync, reqAbort, 0, UsbStatus::stall, dfuError},
        // Before the poll time-out it gave, a busy device answers nothing, GETSTATUS included.
        {dfuDnBusy, reqGetStatus, 0, UsbStatus::stall, dfuError},
        {dfuDnBusy, reqGetState, 0, UsbStatus::stall, dfuError},
        {dfuDnBusy, reqAbort, 0, UsbStatus::stall, dfuError},
        {dfuDnloadIdle, reqDnload, transferSize, UsbStatus::success, dfuDnloadSync},
        {dfuDnloadIdle, reqDnload, 0, UsbStatus::success, dfuManifestSync},
        {dfuDnloadIdle, reqAbort, 0, UsbStatus::success, dfuIdle},
        {dfuDnloadIdle, reqGetStatus, 0, UsbStatus::success, dfuDnloadIdle},
        {dfuDnloadIdle, reqClrStatus, 0, UsbStatus::stall, dfuError},
        {dfuManifestSync, reqGetStatus, 0, UsbStatus::success, dfuManifest},
        {dfuManifestSync, reqGetState, 0, UsbStatus::success, dfuManifestSync},
        {dfuManifestSync, reqDnload, transferSize, UsbStatus::stall, dfuError},
        {dfuManifest, reqGetStatus, 0, UsbStatus::stall, dfuError},
        {dfuManifest, reqGetState, 0, UsbStatus::stall, dfuError},
        {dfuManifest, reqAbort, 0, UsbStatus::stall, dfuError},
        {dfuError, reqClrStatus, 0, UsbStatus::success, dfuIdle},
        {dfuError, reqGetStatus, 0, UsbStatus::success, dfuError},
        {dfuError, reqAbort, 0, UsbStatus::stall, dfuError},
        {dfuError, reqDnload, transferSize, UsbStatus::stall, dfuError},
    };
    for (const auto& c : cases) {
        Driver d;
        d.reach(c.from);
        ASSERT_EQ(d.m.state(), c.from) << "setting up state " << int(c.from);
        const DfuReply r = d.send(c.request, c.length);
        EXPECT_EQ(r.status, c.status) << "state " << int(c.from) << " request " << int(c.request);
        EXPECT_EQ(d.m.state(), c.to) << "state " << int(c.from) << " request " << int(c.request);
        if (r.status == UsbStatus::success && c.request == reqGetStatus) {
            ASSERT_EQ(r.data.size(), 6u);
            EXPECT_EQ(r.data[4], c.to) << "reported state, from " << int(c.from);
        }
        if (r.status == UsbStatus::success && c.request == reqGetState) {
            EXPECT_EQ(r.data, std::vector<std::uint8_t>{c.to});
        }
    }
}

TEST(DfuMachine, AWrongDirectionIsStalled)
{
    Driver d;
    d.reach(dfuIdle);
    DfuEffects fx;
    const auto r = d.m.request({0x21, reqGetStatus, 0, 0, 6}, {}, d.now, {}, fx);
    EXPECT_EQ(r.status, UsbStatus::stall);
    EXPECT_EQ(d.m.state(), dfuError);
    EXPECT_EQ(d.m.status(), errStalledPacket);
}

TEST(DfuMachine, ABusyBlockEndsAfterItsPollTimeOutAndAnEarlyPollStallsUnlessLenient)
{
    for (const bool lenient : {false, true}) {
        SCOPED_TRACE(lenient ? "lenient" : "strict");
        Driver d(config(true, 300, lenient));
        d.reach(dfuDnloadSync);
        auto r = d.send(reqGetStatus);
        // bStatus, bwPollTimeout in three bytes, bState, iString.
        EXPECT_EQ(r.data, (std::vector<std::uint8_t>{0, 0x2C, 0x01, 0x00, dfuDnBusy, 0}));
        d.wait(200ms);
        r = d.send(reqGetStatus);
        if (lenient) {
            // Told the rest of the wait.
            EXPECT_EQ(r.data[1], 100);
            EXPECT_EQ(r.data[4], dfuDnBusy);
            d.wait(100ms);
            EXPECT_EQ(d.m.state(), dfuDnloadSync);
            EXPECT_EQ(d.send(reqGetStatus).data[4], dfuDnloadIdle);
        } else {
            EXPECT_EQ(r.status, UsbStatus::stall);
            EXPECT_EQ(d.m.state(), dfuError);
            EXPECT_EQ(d.m.status(), errStalledPacket);
        }
    }

    // Polled exactly when told, a strict device has finished.
    Driver strict(config(true, 300));
    strict.reach(dfuDnloadSync);
    strict.send(reqGetStatus);
    strict.wait(300ms);
    EXPECT_EQ(strict.send(reqGetStatus).data[4], dfuDnloadIdle);

    Driver quick(config(true, 0));
    quick.reach(dfuDnloadSync);
    EXPECT_EQ(quick.send(reqGetStatus).data[4], dfuDnloadIdle);
}

TEST(DfuMachine, TimersAndUsbResetsTakeTheTransitionsOfTheStateTable)
{
    struct Case {
        const char* name;
        DfuState from;
        std::uint16_t detachMs;  // wValue of the DETACH that reached appDETACH
        os::Clock::Duration wait;
        bool applicationValid;
        ResetOutcome outcome;
        DfuState after;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"detached, reset in time", appDetach, 1000, 999ms, true, ResetOutcome::entersUpdateMode, appDetach,
         0},
        {"detach timer ran out", appDetach, 1000, 1000ms, true, ResetOutcome::stays, appIdle, 0},
        {"the host's shorter time-out", appDetach, 200, 200ms, true, ResetOutcome::stays, appIdle, 0},
        // The host cannot ask for longer than the device's own wDetachTimeOut.
        {"the device's longest wait", appDetach, 5000, 1000ms, true, ResetOutcome::stays, appIdle, 0},
        {"application running", appIdle, 0, 0ms, true, ResetOutcome::stays, appIdle, 0},
        {"DFU mode, application valid", dfuIdle, 0, 0ms, true, ResetOutcome::runsApplication, dfuIdle, 0},
        {"DFU mode, no application", dfuIdle, 0, 0ms, false, ResetOutcome::stays, dfuError, errFirmware},
        {"mid-download, no application", dfuDnloadIdle, 0, 0ms, false, ResetOutcome::stays, dfuError,
         errFirmware},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Driver d;
        if (c.from == appDetach) {
            d.m.enterApplicationMode();
            ASSERT_EQ(d.send(reqDetach, c.detachMs).status, UsbStatus::success);
        } else {
            d.reach(c.from);
        }
        d.wait(c.wait);
        EXPECT_EQ(d.m.usbReset(c.applicationValid), c.outcome);
        EXPECT_EQ(d.m.state(), c.after);
        EXPECT_EQ(d.m.status(), c.status);
    }
}

TEST(DfuMachine, ManifestationEndsInSyncWhenTolerantAndAwaitsAResetOtherwise)
{
    for (const bool tolerant : {true, false}) {
        Driver d(config(tolerant));
        d.reach(dfuManifest);
        EXPECT_FALSE(d.m.manifested());
        d.wait(99ms);
        EXPECT_EQ(d.m.state(), dfuManifest);
        d.wait(1ms);
        EXPECT_TRUE(d.m.manifested());
        if (tolerant) {
            EXPECT_EQ(d.m.state(), dfuManifestSync);
            EXPECT_EQ(d.send(reqGetStatus).data[4], dfuIdle);
        } else {
            // It waits for the host's USB reset, after which it runs the new application.
            EXPECT_EQ(d.m.state(), dfuManifestWaitReset);
            EXPECT_EQ(d.send(reqDnload, transferSize).status, UsbStatus::stall);
            EXPECT_EQ(d.m.state(), dfuManifestWaitReset);
            EXPECT_EQ(d.m.usbReset(true), ResetOutcome::runsApplication);
        }
    }

    // Asked for its state before the manifestation time it announced, a strict device stalls.
    Driver early;
    early.reach(dfuManifest);
    early.wait(99ms);
    EXPECT_EQ(early.send(reqGetState).status, UsbStatus::stall);
    EXPECT_EQ(early.m.state(), dfuError);
    EXPECT_FALSE(early.m.manifested());
}

TEST(DfuMachine, TheImageIsCheckedBeforeManifestation)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> blockNumbers;  // each of transferSize bytes
        std::vector<std::uint8_t> expected;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"whole", {0, 1}, {}, statusOk},
        {"too short", {0}, {}, errNotDone},
        {"block out of order", {1, 0}, {}, errAddress},
        {"too long", {0, 1, 2}, {}, errAddress},
        {"other content", {0, 1}, std::vector<std::uint8_t>(imageSize, 0x77), errVerify},
    };
    for (const auto& c : cases) {
        DfuMachine::Config cfg = config(true, 0);
        cfg.expectedImage = c.expected;
        DfuMachine m(cfg);
        m.enterUpdateMode();
        DfuEffects fx;
        std::uint8_t status = statusOk;
        for (const std::uint16_t n : c.blockNumbers) {
            const std::vector<std::uint8_t> data(transferSize, static_cast<std::uint8_t>(n));
            m.request({0x21, reqDnload, n, 0, transferSize}, data, t0, {}, fx);
            const auto s = m.request({0xA1, reqGetStatus, 0, 0, 6}, {}, t0, {}, fx);
            status = s.data[0];
            if (status != statusOk) {
                break;
            }
        }
        if (status == statusOk) {
            m.request({0x21, reqDnload, 9, 0, 0}, {}, t0, {}, fx);
            status = m.request({0xA1, reqGetStatus, 0, 0, 6}, {}, t0, {}, fx).data[0];
        }
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(m.state(), c.status == statusOk ? dfuManifest : dfuError) << c.name;
    }
}

TEST(DfuMachine, BlockFaultsReportAnErrorOrStayBusy)
{
    Driver d(config(true, 5));
    d.reach(dfuIdle);
    d.send(reqDnload, transferSize, BlockFaults{errWrite, false});
    const auto r = d.send(reqGetStatus);
    EXPECT_EQ(r.data[0], errWrite);
    EXPECT_EQ(r.data[4], dfuError);
    EXPECT_EQ(d.send(reqClrStatus).status, UsbStatus::success);
    EXPECT_EQ(d.m.state(), dfuIdle);

    d.block = 0;  // a new image
    d.send(reqDnload, transferSize, BlockFaults{statusOk, true});
    for (int i = 0; i < 10; ++i) {
        const auto busy = d.send(reqGetStatus);
        EXPECT_EQ(busy.data[4], dfuDnBusy);
        EXPECT_GT(busy.data[1], 0);
        d.wait(1s);
    }
}

TEST(DfuMachine, FaultsAimedAtTheZeroLengthBlockTakeEffectInManifestation)
{
    Driver failing;
    failing.reach(dfuDnloadIdle);
    failing.send(reqDnload, transferSize);
    failing.wait(5ms);
    failing.send(reqGetStatus);
    failing.wait(5ms);
    failing.send(reqGetStatus);
    failing.send(reqDnload, 0, BlockFaults{errVerify, false});
    const auto r = failing.send(reqGetStatus);
    EXPECT_EQ(r.data[0], errVerify);
    EXPECT_EQ(r.data[4], dfuError);
    EXPECT_FALSE(failing.m.manifested());

    Driver endless;
    endless.reach(dfuDnloadIdle);
    endless.send(reqDnload, transferSize);
    endless.wait(5ms);
    endless.send(reqGetStatus);
    endless.wait(5ms);
    endless.send(reqGetStatus);
    endless.send(reqDnload, 0, BlockFaults{statusOk, true});
    EXPECT_EQ(endless.send(reqGetStatus).data[4], dfuManifest);
    // Polled in time, again and again: still manifesting.
    for (int i = 0; i < 20; ++i) {
        endless.wait(1s);
        EXPECT_EQ(endless.send(reqGetState).data, std::vector<std::uint8_t>{dfuManifest});
    }
    EXPECT_FALSE(endless.m.manifested());
}
