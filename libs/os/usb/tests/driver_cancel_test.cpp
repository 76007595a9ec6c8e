// Overlapped requests and their cancellation: once cancelIo returns, a cancelled request never
// writes into its caller's buffer, record or event again, even when the device answers late.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>

#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/core/Event.h"
#include "os/core/Overlapped.h"
#include "os/core/Thread.h"
#include "os/usb/Driver.h"
#include "os/usb/SimulatedBus.h"
#include "support/DriverCalls.h"

using namespace std::chrono_literals;
using os::usb::SimulatedBus;
using os::usb::WireRecord;
namespace ic = os::usb::interfaceClass;
namespace code = usbtest::code;

namespace {
constexpr std::uint8_t canary = 0xCC;

struct Overlapped {
    os::Event event{os::Event::Reset::manual};
    os::Overlapped record;
    Overlapped() { record.event = &event; }
};

std::vector<std::uint8_t> revisionRead(std::uint16_t index)
{
    return usbtest::controlInput(0xC0, 0xB3, 0, index, 2);
}

bool submit(os::usb::DeviceFile* f, const std::vector<std::uint8_t>& in, std::uint8_t* out, Overlapped& ov)
{
    ov.event.reset();
    return os::usb::deviceIoControl(f, code::controlTransfer, in.data(),
                                    static_cast<std::uint32_t>(in.size()), out, 2, nullptr, &ov.record);
}

bool allCanary(const std::uint8_t* p, std::size_t n)
{
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == canary; });
}

std::vector<WireRecord::Kind> kinds(const std::vector<WireRecord>& log)
{
    std::vector<WireRecord::Kind> out;
    for (const auto& r : log) {
        if (r.kind != WireRecord::Kind::open) {
            out.push_back(r.kind);
        }
    }
    return out;
}
}  // namespace

TEST(DriverCancel, ALateCompletionAfterCancelTouchesNeitherBufferNorTheNextRequestsEvent)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("pending-at=revision:0/2000,latency=3000");
    usbtest::File file{ic::dfuDriver};
    ASSERT_TRUE(file);
    const auto t0 = clock.now();

    std::array<std::uint8_t, 8> out;
    out.fill(canary);
    Overlapped ov;
    EXPECT_FALSE(submit(file.get(), revisionRead(0x1C), out.data(), ov));
    EXPECT_EQ(os::lastError(), os::error::ioPending);
    EXPECT_EQ(os::waitForEvent(ov.event, 500), os::waitTimedOut);
    ASSERT_TRUE(os::usb::cancelIo(file.get()));

    // Taken back at once: aborted, signalled, and nothing written.
    EXPECT_EQ(ov.record.internal, os::error::operationAborted);
    EXPECT_TRUE(ov.event.isSet());
    std::uint32_t n = 99;
    EXPECT_FALSE(os::usb::getOverlappedResult(file.get(), &ov.record, &n, false));
    EXPECT_EQ(os::lastError(), os::error::operationAborted);
    EXPECT_TRUE(allCanary(out.data(), out.size()));

    // The next request on the same record is still in flight when the first one's answer arrives.
    EXPECT_FALSE(submit(file.get(), revisionRead(0x1C), out.data(), ov));
    os::Clock::current().sleepUntil(t0 + 2500ms);
    EXPECT_FALSE(ov.event.isSet());
    EXPECT_TRUE(allCanary(out.data(), out.size()));
    const auto log = bus.record();
    EXPECT_EQ(kinds(log),
              (std::vector<WireRecord::Kind>{WireRecord::Kind::control, WireRecord::Kind::cancel,
                                             WireRecord::Kind::control, WireRecord::Kind::lateCompletion}));
    EXPECT_EQ(log.back().time, t0 + 2000ms);

    ASSERT_EQ(os::waitForEvent(ov.event, 5000), os::waitObject0);
    EXPECT_EQ(clock.now(), t0 + 3500ms);
    ASSERT_TRUE(os::usb::getOverlappedResult(file.get(), &ov.record, &n, false));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 0);
    EXPECT_TRUE(allCanary(out.data() + 2, out.size() - 2));
}

TEST(DriverCancel, ACancelledTransferIsStoppedAtTheHost)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("latency=100");
    usbtest::File file{ic::dfuDriver};
    std::array<std::uint8_t, 2> out;
    out.fill(canary);
    Overlapped ov;
    EXPECT_FALSE(submit(file.get(), revisionRead(0x1D), out.data(), ov));
    ASSERT_TRUE(os::usb::cancelIo(file.get()));
    EXPECT_EQ(ov.record.internal, os::error::operationAborted);
    ov.event.reset();
    os::Clock::current().sleepFor(300ms);
    EXPECT_FALSE(ov.event.isSet());
    EXPECT_TRUE(allCanary(out.data(), out.size()));
    EXPECT_EQ(kinds(bus.record()),
              (std::vector<WireRecord::Kind>{WireRecord::Kind::control, WireRecord::Kind::cancel}));
}

TEST(DriverCancel, CancelIoTakesOnlyTheCallingThreadsRequests)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("latency=200");
    usbtest::File file{ic::dfuDriver};

    os::Event submitted(os::Event::Reset::manual);
    os::Event cancelled(os::Event::Reset::manual);
    std::atomic<std::uint32_t> otherResult{0xFFFFFFFF};
    std::array<std::uint8_t, 2> otherOut{};
    os::Event finished(os::Event::Reset::manual);
    std::thread other = os::startThread([&] {
        Overlapped ov;
        submit(file.get(), revisionRead(0x1C), otherOut.data(), ov);
        submitted.set();
        os::waitForEvent(cancelled, os::infinite);
        os::waitForEvent(ov.event, 1000);
        otherResult = static_cast<std::uint32_t>(ov.record.internal);
        finished.set();
    });
    os::waitForEvent(submitted, os::infinite);
    std::array<std::uint8_t, 2> mine;
    mine.fill(canary);
    Overlapped ov;
    EXPECT_FALSE(submit(file.get(), revisionRead(0x1D), mine.data(), ov));
    ASSERT_TRUE(os::usb::cancelIo(file.get()));
    cancelled.set();
    os::waitForEvent(finished, os::infinite);
    other.join();
    EXPECT_EQ(ov.record.internal, os::error::operationAborted);
    EXPECT_TRUE(allCanary(mine.data(), mine.size()));
    EXPECT_EQ(otherResult.load(), os::error::success);
    EXPECT_EQ(otherOut[0], 5);
}

TEST(DriverCancel, ClosingAFileEndsABlockingRequestOfAnotherThread)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("pending-at=revision:0/2000");
    const auto paths = os::usb::listDeviceInterfaces(ic::dfuDriver);
    ASSERT_EQ(paths.size(), 1u);
    os::usb::DeviceFile* file = os::usb::openDeviceInterface(paths.front());
    ASSERT_NE(file, nullptr);
    const auto t0 = clock.now();

    std::atomic<bool> ok{true};
    std::atomic<std::uint32_t> error{0};
    std::atomic<os::Clock::TimePoint::rep> returnedAt{0};
    std::array<std::uint8_t, 2> out;
    out.fill(canary);
    std::thread caller = os::startThread([&] {
        const auto in = revisionRead(0x1C);
        ok = os::usb::deviceIoControl(file, code::controlTransfer, in.data(),
                                      static_cast<std::uint32_t>(in.size()), out.data(), 2, nullptr, nullptr);
        error = os::lastError();
        returnedAt = os::Clock::current().now().time_since_epoch().count();
    });
    while (bus.wire().empty()) {
        os::Clock::current().sleepFor(1ms);
    }
    os::usb::closeDevice(file);
    caller.join();
    EXPECT_FALSE(ok.load());
    EXPECT_EQ(error.load(), os::error::operationAborted);
    EXPECT_LT(returnedAt.load(), (t0 + 2000ms).time_since_epoch().count());
    os::Clock::current().sleepFor(3s);
    EXPECT_TRUE(allCanary(out.data(), out.size()));
}

TEST(DriverCancel, ABusThatStopsEndsWhatIsInFlightAndLaterRequestsFailAtOnce)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    auto bus = std::make_unique<SimulatedBus>("latency=1000");
    usbtest::File file{ic::dfuDriver};
    ASSERT_TRUE(file);
    std::array<std::uint8_t, 2> out;
    out.fill(canary);
    Overlapped ov;
    const auto t0 = clock.now();
    EXPECT_FALSE(submit(file.get(), revisionRead(0x1C), out.data(), ov));
    bus.reset();
    EXPECT_TRUE(ov.event.isSet());
    EXPECT_EQ(ov.record.internal, os::error::deviceNotConnected);
    EXPECT_TRUE(allCanary(out.data(), out.size()));
    // The file outlives the bus: its requests fail without waiting.
    const auto r = usbtest::call(file.get(), code::controlTransfer, revisionRead(0x1D), 2);
    EXPECT_EQ(r.error, os::error::deviceNotConnected);
    EXPECT_EQ(clock.now(), t0);
}

TEST(DriverCancel, OverlappedResultsAreIncompleteUntilTheDeviceAnswers)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("latency=300");
    usbtest::File file{ic::dfuDriver};
    std::array<std::uint8_t, 2> out{};
    Overlapped ov;
    const auto t0 = clock.now();
    EXPECT_FALSE(submit(file.get(), revisionRead(0x1C), out.data(), ov));
    std::uint32_t n = 0;
    EXPECT_FALSE(os::usb::getOverlappedResult(file.get(), &ov.record, &n, false));
    EXPECT_EQ(os::lastError(), os::error::ioIncomplete);
    EXPECT_TRUE(os::usb::getOverlappedResult(file.get(), &ov.record, &n, true));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(clock.now(), t0 + 300ms);
    EXPECT_TRUE(ov.event.isSet());

    // A blocking request waits on the same clock.
    const auto r = usbtest::call(file.get(), code::controlTransfer, revisionRead(0x1D), 2);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(clock.now(), t0 + 600ms);
}

TEST(DriverCancel, AnAnswerAtOnceCompletesTheRecordBeforeTheCallReturns)
{
    SimulatedBus bus;
    usbtest::File file{ic::dfuDriver};
    std::array<std::uint8_t, 2> out{};
    Overlapped ov;
    std::uint32_t n = 0;
    const auto in = revisionRead(0x1C);
    ASSERT_TRUE(os::usb::deviceIoControl(file.get(), code::controlTransfer, in.data(),
                                         static_cast<std::uint32_t>(in.size()), out.data(), 2, &n,
                                         &ov.record));
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(ov.event.isSet());
    EXPECT_EQ(ov.record.internal, 0u);
    EXPECT_EQ(ov.record.internalHigh, 2u);
}
