// One whole update of the simulated target (zero device latency) on the real clock, on the simulated
// bus and through the hardware host on the emulated kernel: from the scan in normal mode to the
// stored result. The waits the update prescribes (the 5-second pause before the device is looked
// for in DFU mode, the poll waits the device asks for, the manifestation intervals, the final
// 5-second wait) are read back from the wire record; what the update spends beyond them is
// reported as a time and as a fraction of the whole. On the emulated kernel, the time spent in its
// usbdevfs calls (umockdev's socket round trips, which a kernel answers in microseconds) is reported
// too, and what the road spends beyond it and the waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "os/core/Clock.h"
#include "os/usb/PlaceholderFirmware.h"
#include "os/usb/SimulatedBus.h"
#include "testbed/KernelTestbed.h"
#include "testbed/Preload.h"
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"
#include "vt/firmware/Images.h"

namespace {

using Engine = VT::HPQ7G3UpdaterUpgradeLogic;

constexpr double reopenPauseMs = 5000;
constexpr double finalWaitMs = 5000;
constexpr double maxPollWaitMs = 1000;
constexpr double tolerantIntervalMs = 1000;

bool isClass(const os::usb::WireRecord& r, std::uint8_t bRequest)
{
    return r.kind == os::usb::WireRecord::Kind::control && ((r.setup.bmRequestType >> 5) & 3) == 1 &&
           r.setup.bRequest == bRequest;
}

// The waits the wire record shows the update was told to make.
double prescribedWaitsMs(const std::vector<os::usb::WireRecord>& record)
{
    double ms = reopenPauseMs + finalWaitMs;
    bool ended = false;
    int manifestationReads = 0;
    for (const auto& r : record) {
        if (isClass(r, 1) && r.setup.wLength == 0)
            ended = true;
        // A busy block's status: the device asks for its poll time-out, of which at most a second
        // is waited.
        if (isClass(r, 3) && r.data.size() == 6 && r.data[4] == 4) {
            const double poll = r.data[1] | (r.data[2] << 8) | (r.data[3] << 16);
            ms += std::min(poll, maxPollWaitMs);
        }
        // After the end of data every state read but the first follows a manifestation interval.
        if (ended && isClass(r, 5))
            ++manifestationReads;
    }
    return ms + std::max(0, manifestationReads - 1) * tolerantIntervalMs;
}

// The two roads to the same simulated target: the simulated bus as the driver layer's host, and
// the hardware host (libusb and libudev) on a kernel emulated by umockdev, whose usbdevfs node the
// target answers.
struct OnTheSimulatedBus {
    os::usb::SimulatedBus wire{"latency=0"};
    os::usb::SimulatedBus& bus() { return wire; }
};
struct ThroughLibusbOnTheEmulatedKernel {
    usbtest::KernelTestbed testbed{"latency=0"};
    os::usb::SimulatedBus& bus() { return testbed.bus(); }
};

template <class Road> void WholeUpdate(benchmark::State& state)
{
    // Put together as the program is: the platform learns whether the carried images are stand-ins
    // (they are test images here, which the hardware host sends).
    os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
    double wholeMs = 0;
    double prescribedMs = 0;
    double kernelMs = 0;
    for (auto _ : state) {
        Road road;
        os::usb::SimulatedBus& bus = road.bus();
        bus.expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
        Engine engine;
        std::atomic<int> result{99};
        os::Clock& clock = os::Clock::current();

        const auto start = clock.now();
        const auto kernelBefore = usbtest::emulatedKernelTime();
        if (!engine.rescan() || !engine.enterDfuMode() || !engine.startUpgrade(result)) {
            state.SkipWithError("the update did not start");
            return;
        }
        while (result.load() == Engine::resultRunning)
            clock.sleepFor(std::chrono::microseconds(100));
        const auto end = clock.now();
        kernelMs =
            std::chrono::duration<double, std::milli>(usbtest::emulatedKernelTime() - kernelBefore).count();
        if (result.load() != Engine::resultSuccess) {
            state.SkipWithError("the update failed");
            return;
        }
        wholeMs = std::chrono::duration<double, std::milli>(end - start).count();
        prescribedMs = prescribedWaitsMs(bus.record());
        state.SetIterationTime(wholeMs / 1000.0);
    }
    const double beyondMs = wholeMs - prescribedMs;
    state.counters["whole_ms"] = wholeMs;
    state.counters["prescribed_waits_ms"] = prescribedMs;
    state.counters["beyond_waits_ms"] = beyondMs;
    state.counters["beyond_fraction"] = wholeMs > 0 ? beyondMs / wholeMs : 0;
    state.counters["emulated_kernel_ms"] = kernelMs;
    state.counters["beyond_waits_and_kernel_ms"] = beyondMs - kernelMs;
    state.counters["beyond_waits_and_kernel_fraction"] = wholeMs > 0 ? (beyondMs - kernelMs) / wholeMs : 0;
}

BENCHMARK_TEMPLATE(WholeUpdate, OnTheSimulatedBus)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(WholeUpdate, ThroughLibusbOnTheEmulatedKernel)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
