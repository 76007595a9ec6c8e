#include "vt/usb/USBDeviceChangeSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "os/msg/DeviceChange.h"
#include "os/msg/Loop.h"
#include "os/msg/Timer.h"
#include "os/usb/SimulatedBus.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/gp/Init.h"

namespace VT::VHL2 {
namespace {

namespace msg = os::msg;

// Records the device-interface changes the notifier hands it.
class Recorder final : public VT::GP::DeviceNotificationListener {
public:
    void preDeviceInterfaceChange(bool) override {}
    void onDeviceInterfaceChange(bool removed, const msg::DeviceBroadcastInterface* record) override
    {
        log.push_back("on:" + std::to_string(removed));
        const auto* bytes = reinterpret_cast<const unsigned char*>(record);
        records.emplace_back(bytes, bytes + record->header.size);
    }
    void onVolumeChange(bool, const char*) override {}

    bool saw(const char* what) const { return std::find(log.begin(), log.end(), what) != log.end(); }

    std::vector<std::string> log;
    std::vector<std::vector<unsigned char>> records;
};

void pump()
{
    msg::Message m;
    while (msg::peekMessage(m, true))
        msg::dispatchMessage(m);
}

// The USB platform layer as the notifier's source: its arrivals and removals reach the listeners as
// records whose class GUID and name agree with the path's own text.
class USBDeviceChangeSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        VT::GP::setApplicationCode(VT::GP::makeApplicationCode("PQ73"));
        VT::GP::setDeviceChangeSource(&usbDeviceChangeSource());
    }
    void TearDown() override
    {
        VT::GP::removeDeviceNotificationListener(&recorder_);
        VT::GP::stopDeviceNotifications();
        VT::GP::setDeviceChangeSource(nullptr);
        pump();
    }
    Recorder recorder_;
};

// The 16 bytes of a GUID written as {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}, as it lies in memory.
std::vector<unsigned char> guidBytes(const std::string& text)
{
    std::string hex;
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
    }
    EXPECT_EQ(hex.size(), 32u) << text;
    auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    };
    std::vector<unsigned char> out;
    for (std::size_t i : {3, 2, 1, 0, 5, 4, 7, 6})  // the first three fields little-endian
        out.push_back(byte(i));
    for (std::size_t i = 8; i < 16; ++i)
        out.push_back(byte(i));
    return out;
}

TEST_F(USBDeviceChangeSource, StartsWhereNoDeviceIsPresentAndStaysQuiet)
{
    ASSERT_TRUE(VT::GP::startDeviceNotifications());
    VT::GP::addDeviceNotificationListener(&recorder_);
    pump();
    EXPECT_TRUE(recorder_.log.empty());
}

TEST_F(USBDeviceChangeSource, SimulatedPlugAndUnplugArriveAsDeviceInterfaceRecords)
{
    os::usb::SimulatedBus bus;
    ASSERT_TRUE(VT::GP::startDeviceNotifications());
    VT::GP::addDeviceNotificationListener(&recorder_);
    bus.unplug();
    bus.plug();

    // Waits for the marshalled changes, with a watchdog instead of a hang.
    const std::uintptr_t watchdog = msg::setTimer({}, 1, 5000, nullptr);
    msg::Message m;
    while (!(recorder_.saw("on:1") && recorder_.saw("on:0")) && msg::getMessage(m)) {
        if (m.message == msg::wm::timer && m.wParam == watchdog)
            break;
        msg::dispatchMessage(m);
    }
    msg::killTimer({}, watchdog);
    ASSERT_TRUE(recorder_.saw("on:1") && recorder_.saw("on:0")) << ::testing::PrintToString(recorder_.log);

    for (const auto& bytes : recorder_.records) {
        ASSERT_GT(bytes.size(), 30u);
        std::u16string name((bytes.size() - 28) / 2, u'\0');
        std::memcpy(name.data(), bytes.data() + 28, name.size() * 2);
        ASSERT_EQ(name.back(), u'\0');
        name.pop_back();
        const std::string path(name.begin(), name.end());
        EXPECT_EQ(path.rfind("\\\\?\\", 0), 0u) << path;
        EXPECT_NE(path.find("#vid_5e1d&pid_0b7"), std::string::npos) << path;
        EXPECT_NE(path.find("#sim-1#{"), std::string::npos) << path;
        EXPECT_EQ(path.back(), '}') << path;
        const std::vector<unsigned char> guid(bytes.begin() + 12, bytes.begin() + 28);
        EXPECT_EQ(guid, guidBytes(path.substr(path.rfind('{')))) << path;
    }
}

}  // namespace
}  // namespace VT::VHL2
