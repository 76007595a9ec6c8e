// The driver stand-in over the simulated bus: listing, opening, and each request code as it goes
// on the wire, with its replies and its errors.
#include <gtest/gtest.h>

#include <chrono>

#include "os/core/Clock.h"
#include "os/core/Error.h"
#include "os/core/Thread.h"
#include "os/usb/Driver.h"
#include "os/usb/SimulatedBus.h"
#include "support/DriverCalls.h"

using namespace std::chrono_literals;
using os::usb::SimulatedBus;
using os::usb::WireRecord;
namespace ic = os::usb::interfaceClass;
using usbtest::call;
using usbtest::File;
namespace code = usbtest::code;

namespace {
const std::string device0b70 =
    R"(\\?\usb#vid_5e1d&pid_0b70&rev_0059#sim-1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})";
const std::string hid0b70 =
    R"(\\?\hid#vid_5e1d&pid_0b70&rev_0059&mi_00#sim-1#{4d1e55b2-f16f-11cf-88cb-001111000030})";
const std::string dfu0b70 =
    R"(\\?\usb#vid_5e1d&pid_0b70&rev_0059&mi_01#sim-1#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61})";
const std::string bulk0b70 =
    R"(\\?\usb#vid_5e1d&pid_0b70&rev_0059&mi_02#sim-1#{b05e3d92-1a47-4c8f-8e26-54f9a0c3d71b})";
const std::string dfu0b72 =
    R"(\\?\usb#vid_5e1d&pid_0b72&rev_0059&mi_00#sim-1#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61})";

std::u16string wide(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> bytes(std::initializer_list<int> l)
{
    std::vector<std::uint8_t> v;
    for (int b : l) {
        v.push_back(static_cast<std::uint8_t>(b));
    }
    return v;
}
}  // namespace

TEST(DriverListing, EachInterfaceClassListsTheInterfacesOfItsDriverInBothModes)
{
    struct Case {
        const char* scenario;
        os::usb::Guid guid;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"normal", ic::usbDevice, {device0b70}},
        {"normal", ic::hid, {hid0b70}},
        {"normal", ic::dfuDriver, {dfu0b70}},
        {"normal", ic::bulkDataDriver, {bulk0b70}},
        {"normal", ic::iapDriver, {}},
        {"mode=dfu", ic::dfuDriver, {dfu0b72}},
        {"mode=dfu", ic::hid, {}},
        {"mode=dfu", ic::bulkDataDriver, {}},
        {"version=0x0123",
         ic::dfuDriver,
         {R"(\\?\usb#vid_5e1d&pid_0b70&rev_0123&mi_01#sim-1#{6e2b1f40-7c3d-4a95-b1e8-3d0c5a7f2b61})"}},
        {"unplugged", ic::usbDevice, {}},
    };
    for (const auto& c : cases) {
        SimulatedBus bus(c.scenario);
        EXPECT_EQ(usbtest::paths(c.guid), c.expected) << c.scenario;
    }
}

TEST(DriverOpen, PathsOpenWhateverTheirCaseAndUnknownPathsAreNotFound)
{
    SimulatedBus bus;
    std::string upper = dfu0b70;
    for (auto& ch : upper) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    File file{wide(upper)};
    EXPECT_TRUE(file);

    std::string otherPort = dfu0b70;
    otherPort.replace(otherPort.find("sim-1"), 5, "sim-2");
    File missing{wide(otherPort)};
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.openError(), os::error::fileNotFound);
    File stale{wide(dfu0b72)};
    EXPECT_EQ(stale.openError(), os::error::fileNotFound);
}

TEST(DriverOpen, ADeviceThatVanishesBetweenListingAndOpenIsNotFound)
{
    SimulatedBus bus("vanish-on-open");
    const auto listed = os::usb::listDeviceInterfaces(ic::dfuDriver);
    ASSERT_EQ(listed.size(), 1u);
    File file{listed.front()};
    EXPECT_EQ(file.openError(), os::error::fileNotFound);
    EXPECT_TRUE(os::usb::listDeviceInterfaces(ic::dfuDriver).empty());
    EXPECT_FALSE(bus.present());
}

TEST(DriverOpen, TwoOpensShareTheDeviceUnlessTheDeviceRefusesASecond)
{
    {
        SimulatedBus bus;
        File first{ic::dfuDriver};
        File second{ic::dfuDriver};
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        // Both files drive the one device.
        EXPECT_TRUE(call(second.get(), code::dfuGetStatus, {}, 6).ok);
        EXPECT_TRUE(call(first.get(), code::dfuGetStatus, {}, 6).ok);
    }
    SimulatedBus bus("exclusive");
    auto first = std::make_unique<File>(ic::dfuDriver);
    ASSERT_TRUE(*first);
    File refused{ic::dfuDriver};
    EXPECT_EQ(refused.openError(), os::error::busy);
    first.reset();
    File again{ic::dfuDriver};
    EXPECT_TRUE(again);
}

TEST(DriverRequests, DfuInformationComesFromTheConfigurationWithoutTraffic)
{
    struct Case {
        const char* scenario;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"normal", bytes({1, 0x0D, 0xE8, 0x03, 0x00, 0x04, 1})},
        {"mode=dfu", bytes({2, 0x0D, 0xE8, 0x03, 0x00, 0x04, 0})},
        {"tolerant=0,will-detach=0,transfer-size=256,detach-timeout=25", bytes({1, 0x01, 25, 0, 0, 1, 1})},
    };
    for (const auto& c : cases) {
        SimulatedBus bus(c.scenario);
        File file{ic::dfuDriver};
        ASSERT_TRUE(file) << c.scenario;
        const auto r = call(file.get(), code::dfuGetInfo, {}, 7);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.output, c.expected) << c.scenario;
        EXPECT_TRUE(bus.wire().empty()) << c.scenario;
        EXPECT_EQ(call(file.get(), code::dfuGetInfo, {}, 6).error, os::error::insufficientBuffer);
    }
}

TEST(DriverRequests, EachCodeGoesOnTheWireAsItsUsbRequest)
{
    const std::vector<std::uint8_t> four = bytes({0xDE, 0xAD, 0xBE, 0xEF});
    struct Case {
        const char* name;
        const char* scenario;
        std::uint32_t code;
        std::vector<std::uint8_t> input;
        std::uint32_t room;
        os::usb::ControlSetup expected;
        std::vector<std::uint8_t> sent;
    };
    const auto desc = [](std::uint8_t type, std::uint8_t index, std::uint16_t lang = 0) {
        const auto a = usbtest::descriptorRequest(type, index, lang);
        return std::vector<std::uint8_t>(a.begin(), a.end());
    };
    const Case cases[] = {
        {"detach", "normal", code::dfuDetach, {}, 0, {0x21, 0, 1000, 1, 0}, {}},
        {"dnload", "mode=dfu", code::dfuDnload, usbtest::dnloadBlock(0, four), 0, {0x21, 1, 0, 0, 4}, four},
        {"getstatus", "mode=dfu", code::dfuGetStatus, {}, 6, {0xA1, 3, 0, 0, 6}, {}},
        {"clrstatus", "mode=dfu", code::dfuClrStatus, {}, 0, {0x21, 4, 0, 0, 0}, {}},
        {"getstate", "mode=dfu", code::dfuGetState, {}, 1, {0xA1, 5, 0, 0, 1}, {}},
        {"abort", "mode=dfu", code::dfuAbort, {}, 0, {0x21, 6, 0, 0, 0}, {}},
        {"device descriptor", "normal", code::getDescriptor, desc(1, 0), 18, {0x80, 6, 0x0100, 0, 18}, {}},
        {"string, default language",
         "normal",
         code::getDescriptor,
         desc(3, 2),
         258,
         {0x80, 6, 0x0302, 0x0409, 255},
         {}},
        {"string, given language",
         "normal",
         code::getDescriptor,
         desc(3, 2, 0x0407),
         258,
         {0x80, 6, 0x0302, 0x0407, 255},
         {}},
        {"configuration", "normal", code::getDescriptor, desc(2, 0), 512, {0x80, 6, 0x0200, 0, 512}, {}},
        {"control in",
         "normal",
         code::controlTransfer,
         usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2),
         2,
         {0xC0, 0xB3, 0, 0x1C, 2},
         {}},
        {"control in, header alone",
         "normal",
         code::controlTransfer,
         usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2),
         0,
         {0xC0, 0xB3, 0, 0x1C, 0},
         {}},
        {"control out",
         "mode=dfu",
         code::controlTransfer,
         usbtest::controlInput(0x41, 0x1C, 3, 0, 4, four),
         0,
         {0x41, 0x1C, 3, 0, 4},
         four},
        {"control out, header alone",
         "mode=dfu",
         code::controlTransfer,
         usbtest::controlInput(0x41, 0x1C, 3, 0, 4),
         0,
         {0x41, 0x1C, 3, 0, 0},
         {}},
    };
    for (const auto& c : cases) {
        SimulatedBus bus(c.scenario);
        File file{ic::dfuDriver};
        ASSERT_TRUE(file) << c.name;
        call(file.get(), c.code, c.input, c.room);
        const auto wire = bus.wire();
        ASSERT_EQ(wire.size(), 1u) << c.name;
        const WireRecord& w = wire.front();
        EXPECT_EQ(w.kind, WireRecord::Kind::control) << c.name;
        EXPECT_EQ(w.setup.bmRequestType, c.expected.bmRequestType) << c.name;
        EXPECT_EQ(w.setup.bRequest, c.expected.bRequest) << c.name;
        EXPECT_EQ(w.setup.wValue, c.expected.wValue) << c.name;
        EXPECT_EQ(w.setup.wIndex, c.expected.wIndex) << c.name;
        EXPECT_EQ(w.setup.wLength, c.expected.wLength) << c.name;
        if (!(c.expected.bmRequestType & 0x80)) {
            EXPECT_EQ(w.data, c.sent) << c.name;
        }
    }
}

TEST(DriverRequests, RepliesReachTheCallerWithTheirLength)
{
    SimulatedBus bus("serial=AB12,revisions=0x0105/7");
    File file{ic::dfuDriver};
    ASSERT_TRUE(file);

    const auto device = call(file.get(), code::getDescriptor, usbtest::descriptorRequest(1, 0), 18);
    ASSERT_TRUE(device.ok);
    ASSERT_EQ(device.bytes, 18u);
    EXPECT_EQ(device.output[8] | (device.output[9] << 8), 0x5E1D);
    EXPECT_EQ(device.output[10] | (device.output[11] << 8), 0x0B70);
    EXPECT_EQ(device.output[12] | (device.output[13] << 8), 0x0059);

    const auto serial =
        call(file.get(), code::getDescriptor, usbtest::descriptorRequest(3, device.output[16]), 258);
    EXPECT_EQ(serial.output, bytes({10, 3, 'A', 0, 'B', 0, '1', 0, '2', 0}));

    const auto r0 = call(file.get(), code::controlTransfer, usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2), 2);
    const auto r1 = call(file.get(), code::controlTransfer, usbtest::controlInput(0xC0, 0xB3, 0, 0x1D, 2), 2);
    EXPECT_EQ(r0.output, bytes({0x05, 0x01}));
    EXPECT_EQ(r1.output, bytes({7, 0}));

    const auto info = call(file.get(), code::getDriverInfo, {}, 12);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.bytes, 12u);
}

TEST(DriverRequests, FailuresCarryTheirErrorNumbers)
{
    const auto revision = usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2);
    struct Case {
        const char* scenario;
        std::uint32_t code;
        std::vector<std::uint8_t> input;
        std::uint32_t room;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"stall-at=revision", code::controlTransfer, revision, 2, os::error::genFailure},
        {"error-at=revision", code::controlTransfer, revision, 2, os::error::ioDevice},
        {"unplug-at=revision:0", code::controlTransfer, revision, 2, os::error::deviceNotConnected},
        {"normal", code::controlTransfer, usbtest::controlInput(0xC0, 0xB3, 0, 0x30, 2), 2,
         os::error::genFailure},
        {"normal", 0x80862424, {}, 0, os::error::invalidFunction},
        {"normal", code::function810, {}, 0, os::error::genFailure},
        {"mode=dfu", code::dfuDnload, bytes({0, 0, 0}), 0, os::error::invalidParameter},
        {"mode=dfu", code::dfuDnload, bytes({0, 0, 0x01, 0x20}), 0, os::error::invalidParameter},
        {"normal", code::controlTransfer, std::vector<std::uint8_t>(15, 0), 0, os::error::invalidParameter},
        {"normal", code::getDescriptor, bytes({0, 0, 0, 0, 1, 0, 0}), 18, os::error::invalidParameter},
        {"normal", code::getDriverInfo, {}, 11, os::error::insufficientBuffer},
        // A DFU request the runtime interface does not know is stalled.
        {"normal", code::dfuAbort, {}, 0, os::error::genFailure},
    };
    for (const auto& c : cases) {
        SimulatedBus bus(c.scenario);
        File file{ic::dfuDriver};
        ASSERT_TRUE(file) << c.scenario;
        const auto r = call(file.get(), c.code, c.input, c.room);
        EXPECT_FALSE(r.ok) << c.scenario << " " << std::hex << c.code;
        EXPECT_EQ(r.error, c.error) << c.scenario << " " << std::hex << c.code;
    }
}

TEST(DriverRequests, AShortReplyIsDeliveredAsShort)
{
    SimulatedBus bus("short-at=device-descriptor:0/17,short-at=revision");
    File file{ic::dfuDriver};
    const auto device = call(file.get(), code::getDescriptor, usbtest::descriptorRequest(1, 0), 18);
    EXPECT_TRUE(device.ok);
    EXPECT_EQ(device.bytes, 17u);
    const auto again = call(file.get(), code::getDescriptor, usbtest::descriptorRequest(1, 0), 18);
    EXPECT_EQ(again.bytes, 18u);
    const auto r0 = call(file.get(), code::controlTransfer, usbtest::controlInput(0xC0, 0xB3, 0, 0x1C, 2), 2);
    EXPECT_TRUE(r0.ok);
    EXPECT_EQ(r0.bytes, 1u);
}

TEST(DriverRequests, AStringWithoutLanguageFallsBackToTheDevicesLanguageList)
{
    SimulatedBus bus("stall-at=string:0");
    File file{ic::dfuDriver};
    const auto r = call(file.get(), code::getDescriptor, usbtest::descriptorRequest(3, 2), 258);
    EXPECT_EQ(r.error, os::error::genFailure);
    const auto wire = bus.wire();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].summary(), "ctl 80 06 v=0302 i=0409 l=255 -> stall");
    EXPECT_EQ(wire[1].summary(), "ctl 80 06 v=0300 i=0000 l=255 -> success");
}

TEST(DriverRequests, FinishResetsThePortAndTheDeviceComesBackInItsApplication)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    {
        SimulatedBus bus("mode=dfu,reenum-delay=700");
        File file{ic::dfuDriver};
        const auto r = call(file.get(), code::dfuFinish);
        EXPECT_TRUE(r.ok) << r.error;
        const auto wire = bus.wire();
        ASSERT_EQ(wire.size(), 1u);
        EXPECT_EQ(wire[0].summary(), "reset -> noDevice");
        EXPECT_FALSE(bus.present());
        os::Clock::current().sleepFor(701ms);
        EXPECT_EQ(bus.productId(), 0x0B70);
        EXPECT_EQ(usbtest::paths(ic::dfuDriver), std::vector<std::string>{dfu0b70});
    }
    SimulatedBus bus("mode=dfu,fail-finish");
    File file{ic::dfuDriver};
    EXPECT_EQ(call(file.get(), code::dfuFinish).error, os::error::ioDevice);
    EXPECT_EQ(bus.productId(), 0x0B72);
}

TEST(DriverRequests, DetachOfADeviceThatAwaitsAResetIsFollowedByOne)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("will-detach=0,reenum-delay=300");
    File file{ic::dfuDriver};
    EXPECT_TRUE(call(file.get(), code::dfuDetach).ok);
    const auto wire = bus.wire();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0].summary(), "ctl 21 00 v=03e8 i=0001 l=0 -> success");
    EXPECT_EQ(wire[1].summary(), "reset -> noDevice");
    os::Clock::current().sleepFor(300ms);
    EXPECT_EQ(usbtest::paths(ic::dfuDriver), std::vector<std::string>{dfu0b72});
}

TEST(HidQueries, AttributesAndTextsComeFromTheDevice)
{
    SimulatedBus bus("serial=XY-42");
    File hid{ic::hid};
    ASSERT_TRUE(hid);
    os::usb::HidAttributes a;
    ASSERT_TRUE(os::usb::hidGetAttributes(hid.get(), a));
    EXPECT_EQ(a.vendorId, 0x5E1D);
    EXPECT_EQ(a.productId, 0x0B70);
    EXPECT_EQ(a.versionNumber, 0x0059);

    char16_t text[64];
    std::fill(std::begin(text), std::end(text), u'#');
    ASSERT_TRUE(os::usb::hidGetString(hid.get(), os::usb::HidString::serialNumber, text, sizeof text));
    EXPECT_EQ(std::u16string(text), u"XY-42");

    // Five units of room: cut short, no terminator, nothing written beyond.
    std::fill(std::begin(text), std::end(text), u'#');
    ASSERT_TRUE(os::usb::hidGetString(hid.get(), os::usb::HidString::product, text, 10));
    EXPECT_EQ(std::u16string(text, 6), u"Halde#");

    File dfu{ic::dfuDriver};
    EXPECT_FALSE(os::usb::hidGetAttributes(dfu.get(), a));
    EXPECT_EQ(os::lastError(), os::error::invalidFunction);
}

TEST(HidQueries, ADeviceWithoutSerialHasNoSerialText)
{
    SimulatedBus bus("serial=");
    File hid{ic::hid};
    char16_t text[16] = {};
    EXPECT_FALSE(os::usb::hidGetString(hid.get(), os::usb::HidString::serialNumber, text, sizeof text));
    EXPECT_EQ(os::lastError(), os::error::genFailure);
    EXPECT_TRUE(os::usb::hidGetString(hid.get(), os::usb::HidString::manufacturer, text, sizeof text));
}

TEST(HidQueries, ATextTheDeviceDoesNotAnswerIsGivenUpAfter500Milliseconds)
{
    os::VirtualClock clock;
    os::ScopedClock scoped(clock);
    SimulatedBus bus("pending-at=string:0/5000");
    File hid{ic::hid};
    ASSERT_TRUE(hid);
    char16_t text[32];
    std::fill(std::begin(text), std::end(text), u'#');
    const auto t0 = clock.now();
    EXPECT_FALSE(os::usb::hidGetString(hid.get(), os::usb::HidString::product, text, sizeof text));
    EXPECT_EQ(os::lastError(), os::error::waitTimeout);
    EXPECT_EQ(clock.now(), t0 + 500ms);
    EXPECT_EQ(text[0], u'#');

    // The device answers the next query; the first one's late answer reaches nobody.
    ASSERT_TRUE(os::usb::hidGetString(hid.get(), os::usb::HidString::product, text, sizeof text));
    EXPECT_EQ(std::u16string(text), u"Halden Pivra Q7 G3");
    os::Clock::current().sleepUntil(t0 + 6s);
    std::vector<WireRecord::Kind> kinds;
    for (const auto& r : bus.record()) {
        if (r.kind != WireRecord::Kind::open) {
            kinds.push_back(r.kind);
        }
    }
    EXPECT_EQ(kinds,
              (std::vector<WireRecord::Kind>{WireRecord::Kind::control, WireRecord::Kind::cancel,
                                             WireRecord::Kind::control, WireRecord::Kind::lateCompletion}));
}

TEST(ErrorMapping, HostOutcomesBecomeTheDriversErrorNumbers)
{
    using S = os::usb::UsbStatus;
    const std::pair<S, std::uint32_t> cases[] = {
        {S::success, 0}, {S::stall, 31},    {S::noDevice, 1167}, {S::ioError, 1117}, {S::accessDenied, 5},
        {S::busy, 170},  {S::noMemory, 14}, {S::overflow, 234},  {S::timedOut, 258}, {S::cancelled, 1223},
    };
    for (const auto& [status, number] : cases) {
        EXPECT_EQ(os::usb::toWin32Error(status), number) << os::usb::toString(status);
    }
}
