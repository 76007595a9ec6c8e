#include "os/usb/SimulatedBus.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/HostFactories.h"
#include "os/core/LittleEndian.h"
#include "sim/SimulatedTarget.h"

namespace os::usb {
namespace {
constexpr std::uint32_t defaultPendingMs = 2000;
constexpr std::size_t kindCount = static_cast<std::size_t>(RequestKind::other) + 1;

std::string portOf(std::size_t device) { return "sim-" + std::to_string(device + 1); }
}  // namespace

struct SimulatedBus::Core final : UsbHost, std::enable_shared_from_this<SimulatedBus::Core> {
    struct Completion {
        std::uint64_t id = 0;
        std::size_t device = 0;
        Clock::TimePoint at{};
        TransferDone done;
        TransferBuffer buffer;
        std::vector<std::uint8_t> reply;
        UsbStatus status = UsbStatus::success;
        bool cancellable = true;  // false: the device answers whatever the host asks
        bool stuck = false;       // never answered; a cancel cannot end it either
        bool cancelRequested = false;
        std::uint64_t generation = 0;
    };
    struct Faults {
        const Fault* stall = nullptr;
        const Fault* error = nullptr;
        const Fault* shortReply = nullptr;
        const Fault* pending = nullptr;
        const Fault* unplug = nullptr;
        const Fault* stuck = nullptr;
        sim::BlockFaults block;
    };
    // One device of the scenario with what the bus keeps for it.
    struct Device {
        Device(const Scenario& s, std::size_t index, Clock::TimePoint now)
            : scenario(s),
              target(s, portOf(index), now)
        {
        }
        const Scenario scenario;
        sim::SimulatedTarget target;
        std::array<std::uint32_t, kindCount> counts{};
        std::weak_ptr<UsbDeviceHandle> liveHandle;
        std::uint64_t liveGeneration = 0;
        bool vanished = false;
    };

    explicit Core(const std::vector<Scenario>& scenarios) : clock(Clock::current())
    {
        devices.reserve(scenarios.size());
        for (std::size_t i = 0; i < scenarios.size(); ++i) {
            devices.emplace_back(scenarios[i], i, clock.now());
        }
    }

    Clock& clock;
    mutable std::mutex m;
    std::condition_variable cv;
    std::vector<Device> devices;  // fixed once made
    std::vector<WireRecord> log;
    std::uint64_t nextId = 0;
    std::vector<Completion> completions;
    std::vector<sim::PresenceChange> changes;
    bool stop = false;
    bool wake = false;
    std::recursive_mutex sinkMutex;
    HotplugSink sink;
    std::thread thread;

    // --- under m ---------------------------------------------------------------------------

    void settle(Clock::TimePoint now)
    {
        const std::size_t before = changes.size();
        for (auto& d : devices) {
            d.target.advance(now, changes);
        }
        noteChanges(before, now);
    }

    std::size_t deviceOf(const std::string& port) const
    {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (portOf(i) == port) {
                return i;
            }
        }
        return devices.size();
    }

    void noteChanges(std::size_t from, Clock::TimePoint now)
    {
        if (changes.size() == from) {
            return;
        }
        for (std::size_t i = from; i < changes.size(); ++i) {
            WireRecord r;
            r.kind = changes[i].arrived ? WireRecord::Kind::arrival : WireRecord::Kind::removal;
            r.time = changes[i].at;
            r.device = deviceOf(changes[i].device.port);
            if (auto d = changes[i].device.deviceDescriptor; d.size() >= 12) {
                r.productId = readLe16(d.data() + 10);
            }
            log.push_back(std::move(r));
        }
        // Whatever was in flight on a device that left fails now.
        for (auto& c : completions) {
            const sim::SimulatedTarget& t = devices[c.device].target;
            if (!t.present() || c.generation != t.generation()) {
                c.status = UsbStatus::noDevice;
                c.reply.clear();
                c.stuck = false;
                c.at = std::min(c.at, now);
            }
        }
        wakeThread();
    }

    void wakeThread()
    {
        wake = true;
        cv.notify_all();
    }

    std::optional<Clock::TimePoint> nextEvent() const
    {
        std::optional<Clock::TimePoint> earliest;
        for (const auto& d : devices) {
            if (auto t = d.target.nextEvent(); t && (!earliest || *t < *earliest)) {
                earliest = t;
            }
        }
        return earliest;
    }

    Faults faultsFor(Device& d, RequestKind kind)
    {
        const std::uint32_t kindIndex = d.counts[static_cast<std::size_t>(kind)]++;
        const std::uint32_t anyIndex = d.counts[static_cast<std::size_t>(RequestKind::any)]++;
        Faults f;
        for (const Fault& fault : d.scenario.faults) {
            // Those aim at the descriptor an enumeration gives, which the target applies itself.
            if (fault.on.kind == RequestKind::configDescriptor ||
                !fault.on.matches(kind, kindIndex, anyIndex)) {
                continue;
            }
            switch (fault.type) {
            case Fault::Type::stall:
                f.stall = &fault;
                break;
            case Fault::Type::error:
                f.error = &fault;
                break;
            case Fault::Type::shortReply:
                f.shortReply = &fault;
                break;
            case Fault::Type::pending:
                f.pending = &fault;
                break;
            case Fault::Type::unplug:
                f.unplug = &fault;
                break;
            case Fault::Type::stuck:
                f.stuck = &fault;
                break;
            case Fault::Type::dfuStatus:
                f.block.status = static_cast<std::uint8_t>(fault.argument.value_or(3));
                break;
            case Fault::Type::endlessBusy:
                f.block.endlessBusy = true;
                break;
            }
        }
        return f;
    }

    // Files the outcome: at once (the caller runs `done` after unlocking) or later on the thread.
    bool deliverLater(std::uint64_t id, std::size_t device, Clock::TimePoint now, const Faults& f,
                      TransferDone& done, TransferBuffer& buffer, std::vector<std::uint8_t>& reply,
                      UsbStatus status, std::uint64_t generation)
    {
        Completion c{id,
                     device,
                     now,
                     {},
                     {},
                     {},
                     status,
                     f.pending == nullptr && f.stuck == nullptr,
                     f.stuck != nullptr,
                     false,
                     generation};
        if (f.stuck) {
            c.at = Clock::TimePoint::max();
        } else {
            const std::uint32_t delay = f.pending ? f.pending->argument.value_or(defaultPendingMs)
                                                  : devices[device].scenario.latencyMs;
            if (delay == 0) {
                return false;
            }
            c.at = now + std::chrono::milliseconds(delay);
        }
        c.done = std::move(done);
        c.buffer = std::move(buffer);
        c.reply = std::move(reply);
        completions.push_back(std::move(c));
        wakeThread();
        return true;
    }

    // --- transfers ------------------------------------------------------------------------

    std::uint64_t submitControl(std::size_t device, std::uint64_t generation, const ControlSetup& setup,
                                TransferBuffer buffer, TransferDone done)
    {
        std::unique_lock<std::mutex> lk(m);
        const Clock::TimePoint now = clock.now();
        settle(now);
        Device& d = devices[device];
        const std::uint64_t id = ++nextId;
        WireRecord rec;
        rec.kind = WireRecord::Kind::control;
        rec.time = now;
        rec.device = device;
        rec.productId = d.target.productId();
        rec.setup = setup;
        std::vector<std::uint8_t> out;
        if (!setup.deviceToHost() && buffer) {
            out.assign(buffer->begin(),
                       buffer->begin() + std::min<std::size_t>(setup.wLength, buffer->size()));
            rec.data = out;
        }
        std::vector<std::uint8_t> reply;
        UsbStatus status = UsbStatus::success;
        Faults f;
        const std::size_t before = changes.size();
        if (stop || !d.target.present() || d.target.generation() != generation) {
            status = UsbStatus::noDevice;
        } else {
            f = faultsFor(d, d.target.classify(setup));
            if (f.unplug) {
                d.target.unplug(now, changes);
                status = UsbStatus::noDevice;
            } else if (f.error) {
                status = UsbStatus::ioError;
            } else if (f.stall) {
                d.target.forceStall(setup);
                status = UsbStatus::stall;
            } else if (f.stuck) {
                // The device never sees it.
            } else {
                sim::DfuReply r = d.target.control(setup, out, now, f.block);
                status = r.status;
                reply = std::move(r.data);
                if (f.shortReply && !reply.empty()) {
                    reply.resize(std::min<std::size_t>(reply.size(),
                                                       f.shortReply->argument.value_or(reply.size() - 1)));
                }
                if (!setup.deviceToHost() || status != UsbStatus::success) {
                    reply.clear();
                }
                reply.resize(std::min<std::size_t>(reply.size(), setup.wLength));
                if (setup.deviceToHost()) {
                    rec.data = reply;
                }
            }
        }
        rec.status = status;
        log.push_back(std::move(rec));
        noteChanges(before, now);
        if (nextEvent()) {
            wakeThread();
        }
        if (!f.unplug && !stop && deliverLater(id, device, now, f, done, buffer, reply, status, generation)) {
            return id;
        }
        lk.unlock();
        finish(done, buffer, reply, status);
        return id;
    }

    std::uint64_t submitReset(std::size_t device, std::uint64_t generation, TransferDone done)
    {
        std::unique_lock<std::mutex> lk(m);
        const Clock::TimePoint now = clock.now();
        settle(now);
        Device& d = devices[device];
        const std::uint64_t id = ++nextId;
        WireRecord rec;
        rec.kind = WireRecord::Kind::reset;
        rec.time = now;
        rec.device = device;
        rec.productId = d.target.productId();
        UsbStatus status = UsbStatus::success;
        Faults f;
        const std::size_t before = changes.size();
        if (stop || !d.target.present() || d.target.generation() != generation) {
            status = UsbStatus::noDevice;
        } else {
            f = faultsFor(d, RequestKind::reset);
            if (f.unplug) {
                d.target.unplug(now, changes);
                status = UsbStatus::noDevice;
            } else if (f.error) {
                status = UsbStatus::ioError;
            } else if (f.stall) {
                status = UsbStatus::stall;
            } else if (!f.stuck) {
                status = d.target.reset(now, changes);
            }
        }
        rec.status = status;
        log.push_back(std::move(rec));
        noteChanges(before, now);
        if (nextEvent()) {
            wakeThread();
        }
        std::vector<std::uint8_t> none;
        TransferBuffer noBuffer;
        if (!f.unplug && !stop &&
            deliverLater(id, device, now, f, done, noBuffer, none, status, generation)) {
            return id;
        }
        lk.unlock();
        done(status, 0);
        return id;
    }

    void cancel(std::uint64_t id)
    {
        std::unique_lock<std::mutex> lk(m);
        auto it = std::find_if(completions.begin(), completions.end(),
                               [&](const Completion& c) { return c.id == id; });
        if (it == completions.end()) {
            return;
        }
        WireRecord rec;
        rec.kind = WireRecord::Kind::cancel;
        rec.time = clock.now();
        rec.device = it->device;
        rec.productId = devices[it->device].target.productId();
        log.push_back(rec);
        if (!it->cancellable) {
            it->cancelRequested = true;
            return;
        }
        Completion c = std::move(*it);
        completions.erase(it);
        lk.unlock();
        c.done(UsbStatus::cancelled, 0);
    }

    bool cancellable(std::uint64_t id)
    {
        std::lock_guard<std::mutex> g(m);
        const auto it = std::find_if(completions.begin(), completions.end(),
                                     [&](const Completion& c) { return c.id == id; });
        return it == completions.end() || !it->stuck;
    }

    static void finish(TransferDone& done, const TransferBuffer& buffer,
                       const std::vector<std::uint8_t>& reply, UsbStatus status)
    {
        std::size_t n = 0;
        if (buffer && status == UsbStatus::success) {
            n = std::min(reply.size(), buffer->size());
            std::copy_n(reply.begin(), n, buffer->begin());
        }
        done(status, static_cast<std::uint32_t>(n));
    }

    // --- the devices' own thread -----------------------------------------------------------

    void run()
    {
        std::unique_lock<std::mutex> lk(m);
        while (!stop) {
            const Clock::TimePoint now = clock.now();
            settle(now);
            std::vector<Completion> due;
            std::stable_sort(completions.begin(), completions.end(),
                             [](const Completion& a, const Completion& b) { return a.at < b.at; });
            while (!completions.empty() && completions.front().at <= now) {
                due.push_back(std::move(completions.front()));
                completions.erase(completions.begin());
            }
            std::vector<sim::PresenceChange> news = std::move(changes);
            changes.clear();
            if (!due.empty() || !news.empty()) {
                for (const auto& c : due) {
                    if (c.cancelRequested) {
                        WireRecord rec;
                        rec.kind = WireRecord::Kind::lateCompletion;
                        rec.time = now;
                        rec.device = c.device;
                        rec.productId = devices[c.device].target.productId();
                        rec.data = c.reply;
                        rec.status = c.status;
                        log.push_back(std::move(rec));
                    }
                }
                lk.unlock();
                for (auto& c : due) {
                    finish(c.done, c.buffer, c.reply, c.status);
                }
                deliver(news);
                lk.lock();
                continue;
            }
            Clock::TimePoint deadline = Clock::TimePoint::max();
            if (auto t = nextEvent()) {
                deadline = *t;
            }
            if (!completions.empty()) {
                deadline = std::min(deadline, completions.front().at);
            }
            wake = false;
            clock.waitUntil(lk, cv, deadline, [this] { return stop || wake; });
        }
    }

    void deliver(const std::vector<sim::PresenceChange>& news)
    {
        if (news.empty()) {
            return;
        }
        std::lock_guard<std::recursive_mutex> g(sinkMutex);
        // A copy: the sink may replace itself while it runs.
        const HotplugSink current = sink;
        if (!current) {
            return;
        }
        for (const auto& c : news) {
            current(c.device, c.arrived);
        }
    }

    void start()
    {
        auto self = shared_from_this();
        thread = os::startThread([self] { self->run(); });
    }

    void shutdown()
    {
        std::vector<Completion> left;
        {
            std::lock_guard<std::mutex> g(m);
            stop = true;
            cv.notify_all();
        }
        // On the clock: the thread may still be handing an arrival to a sink that waits on it.
        if (thread.joinable()) {
            os::joinThread(thread);
        }
        {
            std::lock_guard<std::mutex> g(m);
            left = std::move(completions);
            completions.clear();
        }
        for (auto& c : left) {
            c.done(UsbStatus::noDevice, 0);
        }
    }

    // --- UsbHost ----------------------------------------------------------------------------

    bool listDevices(std::vector<UsbDeviceInfo>& devices, UsbStatus& error) override;
    std::shared_ptr<UsbDeviceHandle> open(const std::string& port, UsbStatus& error) override;
    void setHotplugSink(HotplugSink s) override
    {
        std::lock_guard<std::recursive_mutex> g(sinkMutex);
        sink = std::move(s);
    }
};

namespace {
class SimHandle final : public UsbDeviceHandle {
public:
    SimHandle(std::shared_ptr<SimulatedBus::Core> core, std::size_t device, std::uint64_t generation)
        : core_(std::move(core)),
          device_(device),
          generation_(generation)
    {
    }
    std::uint64_t submitControl(const ControlSetup& setup, TransferBuffer buffer, TransferDone done) override
    {
        return core_->submitControl(device_, generation_, setup, std::move(buffer), std::move(done));
    }
    std::uint64_t submitReset(TransferDone done) override
    {
        return core_->submitReset(device_, generation_, std::move(done));
    }
    void cancel(std::uint64_t id) override { core_->cancel(id); }
    bool cancellable(std::uint64_t id) override { return core_->cancellable(id); }

private:
    std::shared_ptr<SimulatedBus::Core> core_;
    std::size_t device_;
    std::uint64_t generation_;
};
}  // namespace

bool SimulatedBus::Core::listDevices(std::vector<UsbDeviceInfo>& list, UsbStatus& error)
{
    std::lock_guard<std::mutex> g(m);
    settle(clock.now());
    list.clear();
    for (const auto& d : devices) {
        if (d.target.present()) {
            list.push_back(d.target.info());
        }
    }
    error = UsbStatus::success;
    return true;
}

std::shared_ptr<UsbDeviceHandle> SimulatedBus::Core::open(const std::string& port, UsbStatus& error)
{
    std::lock_guard<std::mutex> g(m);
    const Clock::TimePoint now = clock.now();
    settle(now);
    const std::size_t index = deviceOf(port);
    WireRecord rec;
    rec.kind = WireRecord::Kind::open;
    rec.time = now;
    rec.device = index;
    auto refuse = [&](UsbStatus s) {
        rec.status = s;
        log.push_back(rec);
        error = s;
        return std::shared_ptr<UsbDeviceHandle>();
    };
    if (index == devices.size()) {
        rec.device = 0;
        return refuse(UsbStatus::noDevice);
    }
    Device& d = devices[index];
    rec.productId = d.target.productId();
    if (!d.target.present()) {
        return refuse(UsbStatus::noDevice);
    }
    if (d.scenario.vanishOnOpen && !d.vanished) {
        d.vanished = true;
        const std::size_t before = changes.size();
        d.target.unplug(now, changes);
        auto r = refuse(UsbStatus::noDevice);
        noteChanges(before, now);
        return r;
    }
    auto live = d.liveHandle.lock();
    if (live && d.liveGeneration == d.target.generation()) {
        if (d.scenario.refuseSecondOpen) {
            return refuse(UsbStatus::busy);
        }
    } else {
        live = std::make_shared<SimHandle>(shared_from_this(), index, d.target.generation());
        d.liveHandle = live;
        d.liveGeneration = d.target.generation();
    }
    rec.status = UsbStatus::success;
    log.push_back(rec);
    error = UsbStatus::success;
    return live;
}

// --- SimulatedBus ---------------------------------------------------------------------------

namespace {
std::vector<Scenario> parseOrThrow(std::string_view text)
{
    std::vector<Scenario> s;
    std::string error;
    if (!parseScenario(text, s, error)) {
        throw std::invalid_argument(error);
    }
    return s;
}
}  // namespace

SimulatedBus::SimulatedBus(std::string_view scenario) : SimulatedBus(parseOrThrow(scenario)) {}

SimulatedBus::SimulatedBus(const Scenario& scenario) : SimulatedBus(std::vector<Scenario>{scenario}) {}

SimulatedBus::SimulatedBus(const std::vector<Scenario>& devices)
    : core_(std::make_shared<Core>(devices.empty() ? std::vector<Scenario>{Scenario{}} : devices))
{
    core_->start();
    previous_ = installHost(core_.get());
}

SimulatedBus::~SimulatedBus()
{
    installHost(previous_);
    core_->setHotplugSink({});
    core_->shutdown();
}

UsbHost& SimulatedBus::host() { return *core_; }

std::size_t SimulatedBus::deviceCount() const { return core_->devices.size(); }

void SimulatedBus::plug(std::size_t device)
{
    std::lock_guard<std::mutex> g(core_->m);
    const Clock::TimePoint now = core_->clock.now();
    core_->settle(now);
    const std::size_t before = core_->changes.size();
    core_->devices.at(device).target.plug(now, core_->changes);
    core_->noteChanges(before, now);
}

void SimulatedBus::unplug(std::size_t device)
{
    std::lock_guard<std::mutex> g(core_->m);
    const Clock::TimePoint now = core_->clock.now();
    core_->settle(now);
    const std::size_t before = core_->changes.size();
    core_->devices.at(device).target.unplug(now, core_->changes);
    core_->noteChanges(before, now);
}

bool SimulatedBus::present(std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    core_->settle(core_->clock.now());
    return core_->devices.at(device).target.present();
}

std::uint16_t SimulatedBus::productId(std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    core_->settle(core_->clock.now());
    return core_->devices.at(device).target.productId();
}

std::uint8_t SimulatedBus::dfuState(std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    core_->settle(core_->clock.now());
    return core_->devices.at(device).target.dfu().state();
}

std::uint8_t SimulatedBus::dfuStatus(std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    core_->settle(core_->clock.now());
    return core_->devices.at(device).target.dfu().status();
}

void SimulatedBus::expectFirmware(std::span<const std::uint8_t> mainImage,
                                  std::span<const std::uint8_t> secondaryImage)
{
    std::lock_guard<std::mutex> g(core_->m);
    for (auto& d : core_->devices) {
        d.target.expectFirmware({mainImage.begin(), mainImage.end()},
                                {secondaryImage.begin(), secondaryImage.end()});
    }
}

std::vector<std::uint8_t> SimulatedBus::receivedMainImage(std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    return core_->devices.at(device).target.dfu().image();
}

std::vector<std::uint8_t> SimulatedBus::receivedSecondaryImage(int index, std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    return core_->devices.at(device).target.secondaryWritten(index);
}

std::uint16_t SimulatedBus::installedVersion(std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    core_->settle(core_->clock.now());
    return core_->devices.at(device).target.installedVersion();
}

std::uint16_t SimulatedBus::revision(int index, std::size_t device) const
{
    std::lock_guard<std::mutex> g(core_->m);
    return core_->devices.at(device).target.revision(index);
}

std::vector<WireRecord> SimulatedBus::record() const
{
    std::lock_guard<std::mutex> g(core_->m);
    return core_->log;
}

std::vector<WireRecord> SimulatedBus::wire() const
{
    std::lock_guard<std::mutex> g(core_->m);
    std::vector<WireRecord> out;
    for (const auto& r : core_->log) {
        if (r.kind == WireRecord::Kind::control || r.kind == WireRecord::Kind::reset) {
            out.push_back(r);
        }
    }
    return out;
}

void SimulatedBus::clearRecord()
{
    std::lock_guard<std::mutex> g(core_->m);
    core_->log.clear();
}

std::string WireRecord::summary() const
{
    char buf[96];
    switch (kind) {
    case Kind::control:
        std::snprintf(buf, sizeof buf, "ctl %02x %02x v=%04x i=%04x l=%u -> %s", setup.bmRequestType,
                      setup.bRequest, setup.wValue, setup.wIndex, setup.wLength, toString(status));
        return buf;
    case Kind::reset:
        return std::string("reset -> ") + toString(status);
    case Kind::cancel:
        return "cancel";
    case Kind::lateCompletion:
        return std::string("late completion -> ") + toString(status);
    case Kind::open:
        return std::string("open -> ") + toString(status);
    case Kind::arrival:
        std::snprintf(buf, sizeof buf, "arrival %04x", productId);
        return buf;
    case Kind::removal:
        std::snprintf(buf, sizeof buf, "removal %04x", productId);
        return buf;
    }
    return "?";
}

// --- the default host of a process run with VT_SIMULATED_DEVICE -----------------------------

UsbHost* makeScenarioHost(std::string_view text)
{
    std::vector<Scenario> devices;
    std::string error;
    if (!parseScenario(text, devices, error)) {
        std::fprintf(stderr, "vt-usb: VT_SIMULATED_DEVICE: %s; the simulated bus stays empty\n",
                     error.c_str());
        Scenario none;
        none.startUnplugged = true;
        devices = {none};
    }
    // Lives until the process ends, like the hardware host, held where a leak check sees it.
    static std::shared_ptr<SimulatedBus::Core> host;
    host = std::make_shared<SimulatedBus::Core>(devices);
    host->start();
    return host.get();
}

}  // namespace os::usb
