#include "sim/SimulatedTarget.h"

#include "os/usb/Descriptors.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <initializer_list>
#include <span>

namespace os::usb::sim {
namespace {
constexpr std::size_t pageSize = 256;

std::uint8_t lo(std::uint16_t x) { return static_cast<std::uint8_t>(x); }
std::uint8_t hi(std::uint16_t x) { return static_cast<std::uint8_t>(x >> 8); }

// Descriptors are assembled from fixed pieces into a vector sized once: nothing is inserted into a
// growing vector, which GCC 12's -O3 array-bounds analysis misreads.
std::vector<std::uint8_t> concat(std::initializer_list<std::span<const std::uint8_t>> parts)
{
    std::size_t total = 0;
    for (const auto& p : parts) {
        total += p.size();
    }
    std::vector<std::uint8_t> out(total);
    auto at = out.begin();
    for (const auto& p : parts) {
        at = std::copy(p.begin(), p.end(), at);
    }
    return out;
}

// Update mode: the DFU interface alone (protocol 2), followed by its functional descriptor.
constexpr std::array<std::uint8_t, 9> updateDfuInterface{9, 4, 0, 0, 0, 0xFE, 1, 2, 0};
// Normal mode: HID (its class descriptor also has type 0x21) with an interrupt endpoint, the DFU
// runtime interface (protocol 1, functional descriptor after it), and bulk data.
constexpr std::array<std::uint8_t, 25> hidInterface{
    9, 4,    0,    0,    1,  3, 0,    0,    0,  // interface 0, one endpoint, class HID
    9, 0x21, 0x11, 0x01, 0,  1, 0x22, 0x1C, 0,  // HID 1.11, one report descriptor of 28 bytes
    7, 5,    0x81, 3,    64, 0, 10,             // interrupt IN
};
constexpr std::array<std::uint8_t, 9> runtimeDfuInterface{9, 4, 1, 0, 0, 0xFE, 1, 1, 0};
constexpr std::array<std::uint8_t, 23> bulkInterface{
    9, 4, 2,    0, 2,  0xFF, 0, 0, 0,  // interface 2, two endpoints, vendor specific
    7, 5, 0x02, 2, 64, 0,    0,        // bulk OUT
    7, 5, 0x82, 2, 64, 0,    0,        // bulk IN
};

DfuMachine::Config dfuConfig(const Scenario& s)
{
    DfuMachine::Config c;
    c.transferSize = s.transferSize;
    c.manifestationTolerant = s.manifestationTolerant;
    c.pollMs = s.pollMs;
    c.manifestMs = s.manifestMs;
    c.imageSize = mainImageSize;
    c.detachTimeoutMs = s.detachTimeout;
    c.lenient = s.lenient;
    return c;
}

DfuReply stalled() { return {UsbStatus::stall, {}}; }
}  // namespace

SimulatedTarget::SimulatedTarget(const Scenario& scenario, std::string port, Clock::TimePoint now)
    : scenario_(scenario),
      port_(std::move(port)),
      appVersion_(scenario.version),
      revisions_{scenario.revision0, scenario.revision1},
      dfu_(dfuConfig(scenario))
{
    if (scenario.plugAfterMs) {
        timed_.push_back({Timed::What::appear, now + std::chrono::milliseconds(*scenario.plugAfterMs),
                          scenario.startInUpdateMode});
    } else if (!scenario.startUnplugged) {
        std::vector<PresenceChange> ignored;
        appear(scenario.startInUpdateMode, now, ignored);
    }
}

const std::string& SimulatedTarget::serial() const
{
    return updateMode_ && scenario_.dfuSerial ? *scenario_.dfuSerial : scenario_.serial;
}

UsbDeviceInfo SimulatedTarget::info() const { return {port_, deviceDescriptor(), configDescriptor()}; }

std::vector<std::uint8_t> SimulatedTarget::deviceDescriptor() const
{
    const std::uint16_t product = productId();
    const std::uint8_t serialIndex = serial().empty() ? 0 : 3;
    return {18,
            1,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            lo(vendorId),
            hi(vendorId),
            lo(product),
            hi(product),
            lo(appVersion_),
            hi(appVersion_),
            1,
            2,
            serialIndex,
            1};
}

std::vector<std::uint8_t> SimulatedTarget::configDescriptor() const
{
    std::vector<std::uint8_t> c = wholeConfigDescriptor();
    // Counted by enumeration: the n-th time the device appears, the host reads it anew.
    const std::uint32_t enumeration = generation_ > 0 ? static_cast<std::uint32_t>(generation_ - 1) : 0;
    for (const Fault& f : scenario_.faults) {
        if (f.on.kind != RequestKind::configDescriptor || (f.on.index && *f.on.index != enumeration)) {
            continue;
        }
        if (f.type == Fault::Type::shortReply) {
            c.resize(std::min<std::size_t>(c.size(), f.argument.value_or(c.size() - 1)));
        } else if (f.type == Fault::Type::stall || f.type == Fault::Type::error) {
            c.clear();
        }
    }
    return c;
}

std::vector<std::uint8_t> SimulatedTarget::wholeConfigDescriptor() const
{
    std::uint8_t attributes = dfuCanDownload;
    if (scenario_.manifestationTolerant) {
        attributes |= dfuManifestationTolerant;
    }
    if (scenario_.willDetach) {
        attributes |= dfuWillDetach;
    }
    const std::uint16_t detach = scenario_.detachTimeout;
    const std::uint16_t transfer = scenario_.transferSize;
    // DFU 1.1 functional descriptor.
    const std::array<std::uint8_t, 9> functional{
        9, 0x21, attributes, lo(detach), hi(detach), lo(transfer), hi(transfer), 0x10, 0x01};
    // wTotalLength (bytes 2 and 3) is filled in below.
    const std::array<std::uint8_t, 9> header{9, 2, 0,    0,  static_cast<std::uint8_t>(updateMode_ ? 1 : 3),
                                             1, 0, 0x80, 250};
    std::vector<std::uint8_t> c =
        updateMode_ ? concat({header, updateDfuInterface, functional})
                    : concat({header, hidInterface, runtimeDfuInterface, functional, bulkInterface});
    c[2] = lo(static_cast<std::uint16_t>(c.size()));
    c[3] = hi(static_cast<std::uint16_t>(c.size()));
    return c;
}

std::vector<std::uint8_t> SimulatedTarget::stringDescriptor(std::uint8_t index) const
{
    std::string text;
    switch (index) {
    case 0:
        return {4, 3, 0x09, 0x04};
    case 1:
        text = "VT";
        break;
    case 2:
        text = updateMode_ ? "Halden Pivra Q7 G3 DFU" : "Halden Pivra Q7 G3";
        break;
    case 3:
        if (serial().empty()) {
            return {};
        }
        text = serial();
        break;
    default:
        return {};
    }
    const std::size_t units = std::min<std::size_t>(text.size(), 126);
    std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * units), 3};
    for (std::size_t i = 0; i < units; ++i) {
        d.push_back(static_cast<unsigned char>(text[i]));
        d.push_back(0);
    }
    return d;
}

RequestKind SimulatedTarget::classify(const ControlSetup& s) const
{
    const std::uint8_t type = (s.bmRequestType >> 5) & 3;
    if (type == 0 && s.bmRequestType == 0x80 && s.bRequest == 6) {
        switch (s.wValue >> 8) {
        case 1:
            return RequestKind::deviceDescriptor;
        case 2:
            return RequestKind::configDescriptor;
        case 3:
            return RequestKind::string;
        default:
            return RequestKind::other;
        }
    }
    if (type == 1) {
        switch (s.bRequest) {
        case reqDetach:
            return RequestKind::detach;
        case reqDnload:
            return RequestKind::dnload;
        case reqGetStatus:
            return RequestKind::getstatus;
        case reqClrStatus:
            return RequestKind::clrstatus;
        case reqGetState:
            return RequestKind::getstate;
        case reqAbort:
            return RequestKind::abort;
        default:
            return RequestKind::other;
        }
    }
    if (type == 2) {
        if (s.deviceToHost() && s.bRequest == revisionRequest) {
            return RequestKind::revision;
        }
        if (!s.deviceToHost() && (s.bRequest == vendorWriteFirst || s.bRequest == vendorWriteFirst + 1)) {
            return RequestKind::vendorWrite;
        }
    }
    return RequestKind::other;
}

void SimulatedTarget::expectFirmware(std::vector<std::uint8_t> main, std::vector<std::uint8_t> secondary)
{
    dfu_.setExpectedImage(std::move(main));
    expectedSecondary_ = std::move(secondary);
}

void SimulatedTarget::installUpdate()
{
    appVersion_ = scenario_.afterVersion;
    appValid_ = true;
}

void SimulatedTarget::advance(Clock::TimePoint now, std::vector<PresenceChange>& changes)
{
    auto settleDfu = [&](Clock::TimePoint t) {
        const bool before = dfu_.manifested();
        dfu_.advance(t);
        if (!before && dfu_.manifested()) {
            installUpdate();
        }
    };
    for (;;) {
        auto next = std::min_element(timed_.begin(), timed_.end(),
                                     [](const Timed& a, const Timed& b) { return a.at < b.at; });
        if (next == timed_.end() || next->at > now) {
            break;
        }
        const Timed t = *next;
        timed_.erase(next);
        settleDfu(t.at);
        switch (t.what) {
        case Timed::What::dropOff:
            if (present_) {
                dropOff(t.at, changes);
            }
            break;
        case Timed::What::appear:
            if (!present_) {
                appear(t.updateMode, t.at, changes);
            }
            break;
        }
    }
    settleDfu(now);
}

std::optional<Clock::TimePoint> SimulatedTarget::nextEvent() const
{
    std::optional<Clock::TimePoint> earliest;
    for (const auto& t : timed_) {
        if (!earliest || t.at < *earliest) {
            earliest = t.at;
        }
    }
    return earliest;
}

void SimulatedTarget::dropOff(Clock::TimePoint at, std::vector<PresenceChange>& changes)
{
    changes.push_back({info(), false, at});
    present_ = false;
}

void SimulatedTarget::appear(bool updateMode, Clock::TimePoint at, std::vector<PresenceChange>& changes)
{
    present_ = true;
    updateMode_ = updateMode;
    ++generation_;
    staging_ = {};
    nextPage_ = {};
    if (updateMode) {
        dfu_.enterUpdateMode();
    } else {
        dfu_.enterApplicationMode();
    }
    changes.push_back({info(), true, at});
}

void SimulatedTarget::scheduleReenumeration(Clock::TimePoint dropAt, bool updateMode, bool comesBack)
{
    timed_.push_back({Timed::What::dropOff, dropAt, false});
    if (comesBack) {
        timed_.push_back(
            {Timed::What::appear, dropAt + std::chrono::milliseconds(scenario_.reenumDelayMs), updateMode});
    }
}

DfuReply SimulatedTarget::standardRequest(const ControlSetup& s)
{
    if (s.bmRequestType == 0x80 && s.bRequest == 6) {
        const std::uint8_t type = static_cast<std::uint8_t>(s.wValue >> 8);
        const std::uint8_t index = static_cast<std::uint8_t>(s.wValue);
        std::vector<std::uint8_t> d;
        if (type == 1 && index == 0) {
            d = deviceDescriptor();
        } else if (type == 2 && index == 0) {
            d = configDescriptor();
        } else if (type == 3) {
            d = stringDescriptor(index);
        }
        if (d.empty()) {
            return stalled();
        }
        return {UsbStatus::success, std::move(d)};
    }
    if (s.bmRequestType == 0x80 && s.bRequest == 0) {
        return {UsbStatus::success, {0, 0}};
    }
    if (s.bmRequestType == 0x80 && s.bRequest == 8) {
        return {UsbStatus::success, {1}};
    }
    if ((s.bmRequestType == 0x00 && s.bRequest == 9 && s.wValue == 1) ||
        (s.bmRequestType == 0x01 && s.bRequest == 11)) {
        return {};
    }
    return stalled();
}

DfuReply SimulatedTarget::vendorRequest(const ControlSetup& s, std::span<const std::uint8_t> out)
{
    if (s.deviceToHost()) {
        if (s.bRequest == revisionRequest &&
            (s.wIndex == vendorWriteFirst || s.wIndex == vendorWriteFirst + 1)) {
            const std::uint16_t r = revisions_[s.wIndex - vendorWriteFirst];
            return {UsbStatus::success, {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8)}};
        }
        return stalled();
    }
    if (s.bRequest != vendorWriteFirst && s.bRequest != vendorWriteFirst + 1) {
        return stalled();
    }
    const int i = s.bRequest - vendorWriteFirst;
    auto reject = [&] {
        staging_[i].clear();
        nextPage_[i] = 0;
        return stalled();
    };
    if (!updateMode_ || dfu_.state() != dfuIdle || s.wLength > pageSize) {
        return reject();
    }
    if (s.wValue == 0) {
        staging_[i].clear();
        nextPage_[i] = 0;
    }
    if (s.wValue != nextPage_[i]) {
        return reject();
    }
    staging_[i].insert(staging_[i].end(), out.begin(), out.end());
    ++nextPage_[i];
    if (s.wLength == pageSize) {
        return {};
    }
    // A short page ends the image.
    const bool good = staging_[i].size() == secondaryImageSize &&
                      (expectedSecondary_.empty() || staging_[i] == expectedSecondary_);
    if (!good) {
        return reject();
    }
    written_[i] = std::move(staging_[i]);
    staging_[i].clear();
    nextPage_[i] = 0;
    revisions_[i] = i == 0 ? scenario_.afterRevision0 : scenario_.afterRevision1;
    return {};
}

DfuReply SimulatedTarget::control(const ControlSetup& s, std::span<const std::uint8_t> out,
                                  Clock::TimePoint now, const BlockFaults& faults)
{
    const std::uint8_t type = (s.bmRequestType >> 5) & 3;
    if (type == 0) {
        return standardRequest(s);
    }
    if (type == 2) {
        return vendorRequest(s, out);
    }
    if (type != 1 || (s.bmRequestType & 0x1F) != 1 || (s.wIndex & 0xFF) != dfuInterfaceNumber()) {
        return stalled();
    }
    DfuEffects fx;
    DfuReply reply = dfu_.request(s, out, now, faults, fx);
    if (fx.imageStarted) {
        appValid_ = false;
    }
    if (fx.manifestationStarted && !scenario_.manifestationTolerant && scenario_.lenient) {
        // Lenient only: a device that is not manifestation tolerant restarts its application by
        // itself, where a strict one waits in dfuMANIFEST-WAIT-RESET for the host's USB reset.
        scheduleReenumeration(fx.manifestationEnds, false, true);
    }
    if (fx.detachRequested) {
        if (scenario_.ignoreDetach) {
            dfu_.enterApplicationMode();
        } else if (scenario_.willDetach) {
            scheduleReenumeration(now + std::chrono::milliseconds(scenario_.detachDelayMs), true,
                                  !scenario_.noReenumeration);
        }
        // Otherwise the DFU machine's detach timer waits for the host's reset.
    }
    return reply;
}

void SimulatedTarget::forceStall(const ControlSetup& s)
{
    if (((s.bmRequestType >> 5) & 3) == 1) {
        dfu_.forceStall();
    }
}

UsbStatus SimulatedTarget::reset(Clock::TimePoint now, std::vector<PresenceChange>& changes)
{
    if (!present_) {
        return UsbStatus::noDevice;
    }
    switch (dfu_.usbReset(appValid_)) {
    case ResetOutcome::runsApplication:
        timed_.clear();
        dropOff(now, changes);
        timed_.push_back(
            {Timed::What::appear, now + std::chrono::milliseconds(scenario_.reenumDelayMs), false});
        return UsbStatus::noDevice;
    case ResetOutcome::entersUpdateMode:
        timed_.clear();
        dropOff(now, changes);
        if (!scenario_.noReenumeration) {
            timed_.push_back(
                {Timed::What::appear, now + std::chrono::milliseconds(scenario_.reenumDelayMs), true});
        }
        return UsbStatus::noDevice;
    case ResetOutcome::stays:
        break;
    }
    return UsbStatus::success;
}

void SimulatedTarget::plug(Clock::TimePoint now, std::vector<PresenceChange>& changes)
{
    if (present_) {
        return;
    }
    timed_.clear();
    // Power comes back: the application runs when it is whole, else the DFU firmware.
    appear(!appValid_, now, changes);
}

void SimulatedTarget::unplug(Clock::TimePoint now, std::vector<PresenceChange>& changes)
{
    timed_.clear();
    if (present_) {
        dropOff(now, changes);
    }
}

}  // namespace os::usb::sim
