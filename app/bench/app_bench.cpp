// The updater program as its user meets it, on a private X server and the simulated device: from
// exec to the first frame on screen, the CPU it uses idle on its first page and while the wheel
// spins, its resident memory, and a whole update through the window on the real clock against the
// waits the update prescribes (read from the same update run here by the engine on the same
// simulated device). Medians of repeated runs.
#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/core/Clock.h"
#include "os/usb/PlaceholderFirmware.h"
#include "os/usb/SimulatedBus.h"
#include "vt/drive/Driver.h"
#include "vt/engine/HPQ7G3UpdaterUpgradeLogic.h"
#include "vt/firmware/Images.h"

using namespace vtdrive;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU time of every thread of the process so far, in nanoseconds.
double cpuNs(int pid)
{
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = ::opendir(tasks.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') {
                continue;
            }
            std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
            double run = 0;
            if (in >> run) {
                total += run;
            }
        }
        ::closedir(d);
    }
    return total;
}

// A line of /proc/<pid>/status in kB, such as VmRSS or VmHWM.
long statusKb(int pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::stol(line.substr(key.size() + 1));
        }
    }
    return -1;
}

double cpuPercentOver(int pid, std::chrono::seconds span)
{
    const double before = cpuNs(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(span);
    const double used = cpuNs(pid) - before;
    return 100.0 * used / (ms(Clock::now() - t0) * 1e6);
}

bool isClass(const os::usb::WireRecord& r, std::uint8_t bRequest)
{
    return r.kind == os::usb::WireRecord::Kind::control && ((r.setup.bmRequestType >> 5) & 3) == 1 &&
           r.setup.bRequest == bRequest;
}

// The waits the update of this scenario prescribes: the engine runs it here on the same simulated
// device, and its wire record shows them (the 5-second pause before the device is looked for in
// update mode, the poll waits the device asks for, the manifestation intervals, the final 5 seconds).
double prescribedWaitsMs(const char* scenario)
{
    os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
    os::usb::SimulatedBus bus(scenario);
    bus.expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
    VT::HPQ7G3UpdaterUpgradeLogic engine;
    std::atomic<int> result{99};
    if (!engine.rescan() || !engine.enterDfuMode() || !engine.startUpgrade(result)) {
        return -1;
    }
    while (result.load() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    double waits = 5000 + 5000;
    bool ended = false;
    int manifestationReads = 0;
    for (const auto& r : bus.record()) {
        if (isClass(r, 1) && r.setup.wLength == 0) {
            ended = true;
        }
        if (isClass(r, 3) && r.data.size() == 6 && r.data[4] == 4) {
            const double poll = r.data[1] | (r.data[2] << 8) | (r.data[3] << 16);
            waits += std::min(poll, 1000.0);
        }
        if (ended && isClass(r, 5)) {
            ++manifestationReads;
        }
    }
    return waits + std::max(0, manifestationReads - 1) * 1000.0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string program = argc > 1 ? argv[1] : VT_UPDATER_PROGRAM;
    os::x11::testkit::Xvfb server;
    if (!server.running()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const char* scenario = "latency=0";

    // Exec to the first frame: the window on screen showing its first page.
    std::vector<double> firstFrame;
    for (int i = 0; i < 9; ++i) {
        Session session(server.name());
        const auto t0 = Clock::now();
        Program p(program, server.name(), scenario);
        bool seen = false;
        while (!seen && Clock::now() - t0 < 20s) {
            if (session.awaitWindow("HPQ7G3 Updater", 1ms) &&
                recognise(session.shoot()) == Page::updateAvailable) {
                seen = true;
            }
        }
        if (!seen) {
            std::fprintf(stderr, "the first page did not appear\n%s", p.output().c_str());
            return 1;
        }
        firstFrame.push_back(ms(Clock::now() - t0));
        session.requestClose();
        p.waitExit(10s);
    }
    std::printf("exec to first frame: median %.1f ms (min %.1f, max %.1f, 9 runs)\n", median(firstFrame),
                *std::min_element(firstFrame.begin(), firstFrame.end()),
                *std::max_element(firstFrame.begin(), firstFrame.end()));
    std::fflush(stdout);

    // Idle on the first page, then spinning: a transfer slow enough to outlast ten seconds.
    {
        Program p(program, server.name(), "latency=0,poll=100");
        Session session(server.name());
        session.awaitWindow();
        session.awaitPage(Page::updateAvailable, 10s);
        session.movePointer({300, 60});
        std::this_thread::sleep_for(1s);
        const double idle = cpuPercentOver(p.pid(), 10s);
        const long idleRss = statusKb(p.pid(), "VmRSS");
        session.click(geometry::rightButton);
        session.awaitPage(Page::updating, 20s);
        session.movePointer({300, 60});
        std::this_thread::sleep_for(500ms);
        const double spinning = cpuPercentOver(p.pid(), 10s);
        const bool stillSpinning = recognise(session.shoot()) == Page::updating;
        session.awaitPage(Page::success, 60s);
        const long rss = statusKb(p.pid(), "VmRSS");
        const long peak = statusKb(p.pid(), "VmHWM");
        std::printf("CPU idle on the first page over 10 s: %.3f %% of a core\n", idle);
        std::printf("CPU while the wheel spins over 10 s: %.3f %% of a core%s\n", spinning,
                    stillSpinning ? "" : " (the update ended before the ten seconds)");
        std::printf("resident memory: %.1f MB idle, %.1f MB after the update, peak %.1f MB\n",
                    idleRss / 1024.0, rss / 1024.0, peak / 1024.0);
        session.click(geometry::rightButton);
        p.waitExit(10s);
    }
    std::fflush(stdout);

    // A whole update through the window: from the click on UPDATE to the success page on screen.
    const double prescribed = prescribedWaitsMs(scenario);
    std::vector<double> whole;
    for (int i = 0; i < 3; ++i) {
        Program p(program, server.name(), scenario);
        Session session(server.name());
        session.awaitWindow();
        session.awaitPage(Page::updateAvailable, 10s);
        std::this_thread::sleep_for(200ms);
        const auto t0 = Clock::now();
        session.click(geometry::rightButton);
        if (!session.awaitPage(Page::success, 60s)) {
            std::fprintf(stderr, "the update did not succeed\n");
            return 1;
        }
        whole.push_back(ms(Clock::now() - t0));
        session.click(geometry::rightButton);
        p.waitExit(10s);
    }
    const double m = median(whole);
    std::printf(
        "whole update through the window: median %.0f ms (3 runs); prescribed waits %.0f ms; beyond them "
        "%.0f ms = %.2f %%\n",
        m, prescribed, m - prescribed, 100.0 * (m - prescribed) / prescribed);
    return 0;
}
