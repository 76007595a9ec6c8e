// Scenario texts: what each item sets, and that anything else is refused with the item named.
#include <gtest/gtest.h>

#include <functional>

#include "os/usb/Scenario.h"

using os::usb::Fault;
using os::usb::RequestKind;
using os::usb::Scenario;

namespace {
Scenario parsed(const char* text)
{
    Scenario s;
    std::string error;
    EXPECT_TRUE(os::usb::parseScenario(text, s, error)) << text << ": " << error;
    return s;
}
}  // namespace

TEST(Scenario, EachItemSetsItsField)
{
    struct Case {
        const char* text;
        std::function<bool(const Scenario&)> holds;
    };
    const Case cases[] = {
        {"normal",
         [](const Scenario& s) {
             return s.faults.empty() && s.serial == "PQ7G3-000417" && s.version == 0x0059 &&
                    s.manifestationTolerant && !s.lenient;
         }},
        {"lenient", [](const Scenario& s) { return s.lenient; }},
        {"stuck-at=getstatus:3",
         [](const Scenario& s) {
             return s.faults[0].type == Fault::Type::stuck && s.faults[0].on.kind == RequestKind::getstatus;
         }},
        {"normal,\n stall-at=abort\r\n", [](const Scenario& s) { return s.faults.size() == 1; }},
        {" serial = AB-1 ", [](const Scenario& s) { return s.serial == "AB-1"; }},
        {"serial=", [](const Scenario& s) { return s.serial.empty(); }},
        {"dfu-serial=X", [](const Scenario& s) { return s.dfuSerial == std::string("X"); }},
        {"version=0x0123,after-version=97",
         [](const Scenario& s) { return s.version == 0x0123 && s.afterVersion == 97; }},
        {"revisions=3/0x1a", [](const Scenario& s) { return s.revision0 == 3 && s.revision1 == 0x1A; }},
        {"after-revisions=6/5",
         [](const Scenario& s) { return s.afterRevision0 == 6 && s.afterRevision1 == 5; }},
        {"transfer-size=8191,detach-timeout=25",
         [](const Scenario& s) { return s.transferSize == 8191 && s.detachTimeout == 25; }},
        {"tolerant=0,will-detach=no",
         [](const Scenario& s) { return !s.manifestationTolerant && !s.willDetach; }},
        {"mode=dfu,unplugged", [](const Scenario& s) { return s.startInUpdateMode && s.startUnplugged; }},
        {"plug-after=2500", [](const Scenario& s) { return s.plugAfterMs == 2500u && !s.startUnplugged; }},
        {"latency=0,poll=0,manifest=7,detach-delay=1500,reenum-delay=9000",
         [](const Scenario& s) {
             return s.latencyMs == 0 && s.pollMs == 0 && s.manifestMs == 7 && s.detachDelayMs == 1500 &&
                    s.reenumDelayMs == 9000;
         }},
        {"ignore-detach,no-reenum,vanish-on-open,exclusive",
         [](const Scenario& s) {
             return s.ignoreDetach && s.noReenumeration && s.vanishOnOpen && s.refuseSecondOpen;
         }},
        {"stall-at=dnload:5",
         [](const Scenario& s) {
             return s.faults.size() == 1 && s.faults[0].type == Fault::Type::stall &&
                    s.faults[0].on.kind == RequestKind::dnload && s.faults[0].on.index == 5u;
         }},
        {"error-at=revision",
         [](const Scenario& s) {
             return s.faults[0].on.kind == RequestKind::revision && !s.faults[0].on.index;
         }},
        {"unplug-at=getstatus:*", [](const Scenario& s) { return !s.faults[0].on.index; }},
        {"stall-at=12",
         [](const Scenario& s) {
             return s.faults[0].on.kind == RequestKind::any && s.faults[0].on.index == 12u;
         }},
        {"short-at=device-descriptor:0/17",
         [](const Scenario& s) {
             return s.faults[0].type == Fault::Type::shortReply && s.faults[0].argument == 17u;
         }},
        {"pending-at=string:1", [](const Scenario& s) { return !s.faults[0].argument; }},
        {"status-at=dnload:3/0x0A",
         [](const Scenario& s) {
             return s.faults[0].type == Fault::Type::dfuStatus && s.faults[0].argument == 10u;
         }},
        {"busy-at=dnload:0", [](const Scenario& s) { return s.faults[0].type == Fault::Type::endlessBusy; }},
        {"fail-finish",
         [](const Scenario& s) {
             return s.faults[0].type == Fault::Type::error && s.faults[0].on.kind == RequestKind::reset;
         }},
        {"stall-at=abort,stall-at=abort:1", [](const Scenario& s) { return s.faults.size() == 2; }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.holds(parsed(c.text))) << c.text;
    }
}

TEST(Scenario, AnythingElseIsRefusedWithTheItemNamed)
{
    const char* bad[] = {
        "nonsense",
        "normal=1",
        "version",
        "version=0x10000",
        "version=12ab",
        "revisions=5",
        "tolerant=maybe",
        "mode=other",
        "latency=-1",
        "latency=4294967296",
        "ignore-detach=1",
        "stall-at",
        "stall-at=",
        "stall-at=dnlod:5",
        "stall-at=dnload:x",
        "stall-at=dnload/3",
        "status-at=revision:1",
        "status-at=dnload:1/0",
        "status-at=dnload:1/256",
        "busy-at=getstatus:1",
        "fail-finish=1",
        "poll=0x",
        "=5",
    };
    for (const char* text : bad) {
        Scenario s;
        s.serial = "untouched";
        std::string error;
        EXPECT_FALSE(os::usb::parseScenario(text, s, error)) << text;
        EXPECT_NE(error.find(text), std::string::npos) << text << " -> " << error;
        EXPECT_EQ(s.serial, "untouched") << text;
    }
}

TEST(Scenario, SelectorsCountTheirKindOrEveryRequest)
{
    const os::usb::RequestSelector third{RequestKind::dnload, 2};
    EXPECT_TRUE(third.matches(RequestKind::dnload, 2, 40));
    EXPECT_FALSE(third.matches(RequestKind::dnload, 1, 2));
    EXPECT_FALSE(third.matches(RequestKind::getstatus, 2, 2));
    const os::usb::RequestSelector every{RequestKind::revision, std::nullopt};
    EXPECT_TRUE(every.matches(RequestKind::revision, 7, 9));
    const os::usb::RequestSelector anyTenth{RequestKind::any, 10};
    EXPECT_TRUE(anyTenth.matches(RequestKind::reset, 0, 10));
    EXPECT_FALSE(anyTenth.matches(RequestKind::reset, 10, 9));
}

TEST(Scenario, EachRefusalIsOneLineThatSaysWhatIsWrong)
{
    const std::string longItem = "version=" + std::string(100000, '7');
    struct Case {
        std::string text;
        std::string error;  // exactly
    };
    const Case cases[] = {
        {"", "empty scenario (\"normal\" is the default device)"},
        {"version=", "scenario item \"version=\" not understood: version wants a number up to 0xFFFF"},
        {"version=1,serial=a,version=2",
         "scenario item \"version=2\" not understood: version is given twice"},
        {longItem, "scenario item \"version=" + std::string(51, '7') +
                       "...\" (100008 characters) not understood: version wants a number up to 0xFFFF"},
        {"serial=a\nb", "scenario item \"serial=a\\nb\" not understood: it holds a control character"},
        {"serial=a\\,b",
         "scenario item \"serial=a\\,b\" not understood: a value cannot hold a comma (a backslash does not "
         "escape one)"},
        {"unplugged=1", "scenario item \"unplugged=1\" not understood: unplugged takes no value"},
        {"normal;", "device 2: no items (\"normal\" is the default device)"},
        {"normal;mode=usb", "device 2: scenario item \"mode=usb\" not understood: mode wants dfu or normal"},
    };
    for (const auto& c : cases) {
        std::vector<Scenario> devices;
        std::string error;
        EXPECT_FALSE(os::usb::parseScenario(c.text, devices, error)) << c.text.substr(0, 40);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_LT(error.size(), 200u);
        EXPECT_EQ(error, c.error);
    }
}

TEST(Scenario, RepeatedFaultsAddUpAndASemicolonStartsTheNextDevice)
{
    std::vector<Scenario> devices;
    std::string error;
    ASSERT_TRUE(os::usb::parseScenario("serial=,stall-at=dnload:1,stall-at=dnload:2 ; mode=dfu,serial=B",
                                       devices, error))
        << error;
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].serial, "");
    EXPECT_EQ(devices[0].faults.size(), 2u);
    EXPECT_FALSE(devices[0].startInUpdateMode);
    EXPECT_EQ(devices[1].serial, "B");
    EXPECT_TRUE(devices[1].startInUpdateMode);
    EXPECT_TRUE(devices[1].faults.empty());

    // A text for one device does not take two.
    Scenario one;
    EXPECT_FALSE(os::usb::parseScenario("normal;normal", one, error));
    EXPECT_EQ(error, "scenario of 2 devices where one is wanted");
}
