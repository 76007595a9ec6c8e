#include "support/UpdateRig.h"

#include <gtest/gtest.h>

#include "os/usb/PlaceholderFirmware.h"
#include "vt/firmware/Images.h"

namespace enginetest {

std::vector<Step> stepsOf(const std::vector<os::usb::WireRecord>& wire)
{
    std::vector<Step> steps;
    for (const auto& r : wire) {
        Step s;
        s.time = r.time;
        s.ok = r.status == os::usb::UsbStatus::success;
        if (r.kind == os::usb::WireRecord::Kind::reset) {
            s.kind = Step::Kind::finish;
            steps.push_back(s);
            continue;
        }
        s.bRequest = r.setup.bRequest;
        s.wValue = r.setup.wValue;
        s.wLength = r.setup.wLength;
        s.data = r.data;
        const std::uint8_t type = (r.setup.bmRequestType >> 5) & 3;
        if (type == 1) {
            switch (r.setup.bRequest) {
            case 0:
                s.kind = Step::Kind::detach;
                break;
            case 1:
                s.kind = Step::Kind::dnload;
                break;
            case 3:
                s.kind = Step::Kind::getStatus;
                break;
            case 5:
                s.kind = Step::Kind::getState;
                break;
            case 6:
                s.kind = Step::Kind::abort;
                break;
            default:
                break;
            }
        } else if (type == 2) {
            if (r.setup.bmRequestType == 0x41 && (r.setup.bRequest == 0x1C || r.setup.bRequest == 0x1D))
                s.kind = Step::Kind::vendorWrite;
            else if (r.setup.bmRequestType == 0xC0 && r.setup.bRequest == 0xB3)
                s.kind = Step::Kind::revisionRead;
        }
        steps.push_back(std::move(s));
    }
    return steps;
}

std::size_t countOf(const std::vector<Step>& steps, Step::Kind kind)
{
    std::size_t n = 0;
    for (const auto& s : steps)
        n += s.kind == kind ? 1 : 0;
    return n;
}

std::optional<std::size_t> find(const std::vector<Step>& steps, Step::Kind kind, std::size_t from)
{
    for (std::size_t i = from; i < steps.size(); ++i)
        if (steps[i].kind == kind)
            return i;
    return std::nullopt;
}

UpdateRig::UpdateRig(std::string_view scenario, bool realClock)
{
    if (!realClock) {
        virtualClock = std::make_unique<os::VirtualClock>();
        scoped = std::make_unique<os::ScopedClock>(*virtualClock);
    }
    // As the program does where it is put together: the platform learns whether the images are
    // stand-ins, so the hardware host would refuse to write them.
    os::usb::declarePlaceholderFirmware(VT::Firmware::isPlaceholder());
    bus = std::make_unique<os::usb::SimulatedBus>(scenario);
    // Only the carried images, unchanged, make a correct update.
    bus->expectFirmware(VT::Firmware::mainImage(), VT::Firmware::secondaryImage());
    engine = std::make_unique<VT::HPQ7G3UpdaterUpgradeLogic>();
}

std::int64_t UpdateRig::msSince(os::Clock::TimePoint t) const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now() - t).count();
}

void UpdateRig::sleepMs(std::int64_t ms) { clock().sleepFor(std::chrono::milliseconds(ms)); }

int UpdateRig::waitForResult(std::int64_t limitMs)
{
    const auto start = clock().now();
    while (result.load() == VT::HPQ7G3UpdaterUpgradeLogic::resultRunning && msSince(start) < limitMs)
        sleepMs(40);
    resultSeenAt_ = clock().now();
    return result.load();
}

void UpdateRig::bringIntoDfuMode()
{
    ASSERT_TRUE(engine->rescan());
    ASSERT_TRUE(engine->enterDfuMode());
    ASSERT_EQ(engine->device().mode(), 2);
}

}  // namespace enginetest
