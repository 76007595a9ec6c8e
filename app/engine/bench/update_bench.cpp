// One whole update of the simulated target (zero device latency) on the real clock: from the scan
// in normal mode to the stored result. The waits the update prescribes (the 5-second pause before
// the device is looked for in DFU mode, the poll waits the device asks for, the manifestation
// intervals, the final 5-second wait) are read back from the wire record; what the update spends
// beyond them is reported as a time and as a fraction of the whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "os/core/Clock.h"
#include "os/usb/PlaceholderFirmware.h"
#include "os/usb/SimulatedBus.h"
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

void WholeUpdateOnTheSimulatedTarget(benchmark::State& state)
{
    // Put together as the program is: the platform learns whether the carried images are stand-ins.
    os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
    double wholeMs = 0;
    double prescribedMs = 0;
    for (auto _ : state) {
        os::usb::SimulatedBus bus("latency=0");
        bus.expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
        Engine engine;
        std::atomic<int> result{99};
        os::Clock& clock = os::Clock::current();

        const auto start = clock.now();
        if (!engine.rescan() || !engine.enterDfuMode() || !engine.startUpgrade(result)) {
            state.SkipWithError("the update did not start");
            return;
        }
        while (result.load() == Engine::resultRunning)
            clock.sleepFor(std::chrono::microseconds(100));
        const auto end = clock.now();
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
}

BENCHMARK(WholeUpdateOnTheSimulatedTarget)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
