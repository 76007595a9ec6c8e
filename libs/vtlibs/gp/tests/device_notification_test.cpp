#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/DeviceNotificationState.h"
#include "os/core/Thread.h"
#include "os/msg/DeviceChange.h"
#include "os/msg/Loop.h"
#include "os/msg/Window.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/gp/Init.h"

using namespace VT::GP;
namespace msg = os::msg;
namespace dbt = os::msg::dbt;

namespace {

class FakeSource final : public DeviceChangeSource {
public:
    int subscribe(DeviceInterfaceSink s) override
    {
        std::lock_guard<std::mutex> g(m);
        ++subscribes;
        if (unreachable) {
            throw std::runtime_error("no device source here");
        }
        if (refuse) {
            return 0;
        }
        sink = std::move(s);
        return 17;
    }
    void unsubscribe(int token) override
    {
        std::lock_guard<std::mutex> g(m);
        EXPECT_EQ(token, 17);
        ++unsubscribes;
        sink = nullptr;
    }
    // Calls the sink as the source's own thread would.
    void fireFromAnotherThread(const DeviceInterfaceChange& change)
    {
        std::thread t([&] {
            std::lock_guard<std::mutex> g(m);
            if (sink) {
                sink(change);
            }
        });
        t.join();
    }

    std::mutex m;
    DeviceInterfaceSink sink;
    bool refuse = false;
    bool unreachable = false;
    int subscribes = 0;
    int unsubscribes = 0;
};

// Records its calls; `action` runs inside each call, to add or remove listeners there.
class Listener final : public DeviceNotificationListener {
public:
    explicit Listener(std::string n) : name(std::move(n)) {}

    void preDeviceInterfaceChange(bool removed) override
    {
        log.push_back("pre:" + std::to_string(removed));
        act("pre");
    }
    void onDeviceInterfaceChange(bool removed, const msg::DeviceBroadcastInterface* record) override
    {
        log.push_back("on:" + std::to_string(removed));
        const auto* bytes = reinterpret_cast<const unsigned char*>(record);
        records.emplace_back(bytes, bytes + record->header.size);
        threads.push_back(os::currentThreadId());
        act("on");
    }
    void onVolumeChange(bool removed, const char* letter) override
    {
        log.push_back(std::string("vol:") + std::to_string(removed) + ":" + *letter);
        act(std::string("vol:") + *letter);
    }

    void act(const std::string& where)
    {
        if (action) {
            action(where);
        }
    }

    std::string name;
    std::vector<std::string> log;
    std::vector<std::vector<unsigned char>> records;
    std::vector<std::uint32_t> threads;
    std::function<void(const std::string&)> action;
};

msg::LResult sendChange(msg::WParam event, const void* record)
{
    return msg::sendMessage(DETAIL::notificationWindow(), msg::wm::deviceChange, event,
                            reinterpret_cast<msg::LParam>(record));
}

msg::DeviceBroadcastVolume volumeRecord(std::uint32_t mask)
{
    msg::DeviceBroadcastVolume v;
    v.header = {sizeof v, dbt::devTypVolume, 0};
    v.unitMask = mask;
    return v;
}

msg::DeviceBroadcastInterface interfaceRecord()
{
    msg::DeviceBroadcastInterface r;
    r.header = {sizeof r, dbt::devTypDeviceInterface, 0};
    return r;
}

void pump()
{
    msg::Message m;
    while (msg::peekMessage(m, true)) {
        msg::dispatchMessage(m);
    }
}

class DeviceNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDeviceChangeSource(&source_);
        setApplicationCode(makeApplicationCode("PQ73"));
    }
    void TearDown() override
    {
        for (auto* l : {&a_, &b_, &c_}) {
            while (DETAIL::notificationListenerCount() > 0 && remove(l)) {
            }
        }
        stopDeviceNotifications();
        setDeviceChangeSource(nullptr);
        pump();
    }
    static bool remove(Listener* l)
    {
        const auto before = DETAIL::notificationListenerCount();
        removeDeviceNotificationListener(l);
        return DETAIL::notificationListenerCount() < before;
    }

    FakeSource source_;
    Listener a_{"a"}, b_{"b"}, c_{"c"};
};

TEST_F(DeviceNotifications, StartingTwiceMakesOneWindowNamedAfterTheApplicationCode)
{
    ASSERT_TRUE(startDeviceNotifications());
    const msg::WindowHandle window = DETAIL::notificationWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(deviceNotificationsActive());
    EXPECT_EQ(msg::windowTitle(window), "VT-PQ73-DeviceNotificationWindow");
    EXPECT_THAT(msg::windowClassName(window),
                ::testing::MatchesRegex("VTDeviceNotificationWndClass0x[0-9a-f]+"));
    EXPECT_EQ(msg::windowThreadId(window), os::currentThreadId());
    EXPECT_FALSE(msg::parentWindow(window)) << "a top-level window";

    ASSERT_TRUE(startDeviceNotifications());
    EXPECT_EQ(DETAIL::notificationWindow(), window);
    EXPECT_EQ(source_.subscribes, 1);

    stopDeviceNotifications();
    EXPECT_FALSE(deviceNotificationsActive());
    EXPECT_FALSE(msg::isWindow(window));
    EXPECT_EQ(source_.unsubscribes, 1);
    // The class went with it.
    const std::string name = DETAIL::notificationClassName();
    ASSERT_NE(msg::registerClass(msg::WindowClass{name, &notificationWindowProc, nullptr}), 0);
    msg::unregisterClass(name);
}

TEST_F(DeviceNotifications, TitleShowsControlBytesOfTheCodeAsQuestionMarks)
{
    struct Case {
        std::uint32_t code;
        const char* title;
    };
    for (const Case& c : {Case{0x50073733, "VT-P?73-DeviceNotificationWindow"},
                          Case{0x3F3F3F3F, "VT-\?\?\?\?-DeviceNotificationWindow"},
                          Case{0x00000041, "VT-???A-DeviceNotificationWindow"}}) {
        setApplicationCode(c.code);
        ASSERT_TRUE(startDeviceNotifications());
        EXPECT_EQ(msg::windowTitle(DETAIL::notificationWindow()), c.title);
        stopDeviceNotifications();
    }
}

TEST_F(DeviceNotifications, ListenersJoinOnlyWhileActiveButLeaveAnyTime)
{
    addDeviceNotificationListener(&a_);
    EXPECT_EQ(DETAIL::notificationListenerCount(), 0u);
    ASSERT_TRUE(startDeviceNotifications());
    addDeviceNotificationListener(&a_);
    addDeviceNotificationListener(&b_);
    stopDeviceNotifications();
    addDeviceNotificationListener(&c_);
    EXPECT_EQ(DETAIL::notificationListenerCount(), 2u);

    // a goes away while the notifier is stopped: it must not be called after the next start.
    removeDeviceNotificationListener(&a_);
    ASSERT_TRUE(startDeviceNotifications());
    const auto r = interfaceRecord();
    sendChange(dbt::deviceArrival, &r);
    EXPECT_TRUE(a_.log.empty());
    EXPECT_THAT(b_.log, ::testing::ElementsAre("pre:0", "on:0"));
    EXPECT_TRUE(c_.log.empty());
}

TEST_F(DeviceNotifications, ListenerRegisteredTwiceIsCalledTwice)
{
    ASSERT_TRUE(startDeviceNotifications());
    addDeviceNotificationListener(&a_);
    addDeviceNotificationListener(&a_);
    const auto r = interfaceRecord();
    EXPECT_EQ(sendChange(dbt::deviceRemoveComplete, &r), 1);
    EXPECT_THAT(a_.log, ::testing::ElementsAre("pre:1", "on:1", "pre:1", "on:1"));
    removeDeviceNotificationListener(&a_);
    EXPECT_EQ(DETAIL::notificationListenerCount(), 1u) << "the first occurrence only";
}

TEST_F(DeviceNotifications, AListenerRemovingItselfMissesItsSecondCallAndSkipsNoOther)
{
    ASSERT_TRUE(startDeviceNotifications());
    for (auto* l : {&a_, &b_, &c_}) {
        addDeviceNotificationListener(l);
    }
    a_.action = [&](const std::string& where) {
        if (where == "pre") {
            removeDeviceNotificationListener(&a_);
        }
    };
    const auto r = interfaceRecord();
    sendChange(dbt::deviceArrival, &r);
    EXPECT_THAT(a_.log, ::testing::ElementsAre("pre:0"));
    EXPECT_THAT(b_.log, ::testing::ElementsAre("pre:0", "on:0"));
    EXPECT_THAT(c_.log, ::testing::ElementsAre("pre:0", "on:0"));
}

TEST_F(DeviceNotifications, VolumeEventsReachEveryListenerLetterByLetter)
{
    ASSERT_TRUE(startDeviceNotifications());
    addDeviceNotificationListener(&a_);
    addDeviceNotificationListener(&b_);
    const auto arrival = volumeRecord(0x30);
    sendChange(dbt::deviceArrival, &arrival);
    const auto removal = volumeRecord(0x1);
    sendChange(dbt::deviceRemoveComplete, &removal);
    for (auto* l : {&a_, &b_}) {
        EXPECT_THAT(l->log, ::testing::ElementsAre("vol:0:E", "vol:0:F", "vol:1:A")) << l->name;
    }
}

TEST_F(DeviceNotifications, AVolumeListenerRemovingItselfDoesNotSkipTheNext)
{
    ASSERT_TRUE(startDeviceNotifications());
    for (auto* l : {&a_, &b_, &c_}) {
        addDeviceNotificationListener(l);
    }
    a_.action = [&](const std::string& where) {
        if (where == "vol:E") {
            removeDeviceNotificationListener(&a_);
        }
    };
    const auto arrival = volumeRecord(0x30);
    sendChange(dbt::deviceArrival, &arrival);
    EXPECT_THAT(a_.log, ::testing::ElementsAre("vol:0:E"));
    EXPECT_THAT(b_.log, ::testing::ElementsAre("vol:0:E", "vol:0:F"));
    EXPECT_THAT(c_.log, ::testing::ElementsAre("vol:0:E", "vol:0:F"));
}

TEST_F(DeviceNotifications, OtherDeviceTypesAndEventsGetLessOrNothing)
{
    ASSERT_TRUE(startDeviceNotifications());
    addDeviceNotificationListener(&a_);
    msg::DeviceBroadcastHeader port{sizeof(msg::DeviceBroadcastHeader), dbt::devTypPort, 0};
    sendChange(dbt::deviceArrival, &port);
    EXPECT_THAT(a_.log, ::testing::ElementsAre("pre:0"));

    a_.log.clear();
    const auto r = interfaceRecord();
    const auto v = volumeRecord(0x4);
    for (msg::WParam event : {dbt::deviceQueryRemove, dbt::deviceRemovePending, dbt::devNodesChanged}) {
        sendChange(event, &r);
        sendChange(event, &v);
    }
    EXPECT_TRUE(a_.log.empty());
}

TEST_F(DeviceNotifications, ChangesFromTheSourceThreadArriveOnTheUiThreadAsInterfaceRecords)
{
    ASSERT_TRUE(startDeviceNotifications());
    addDeviceNotificationListener(&a_);
    DeviceInterfaceChange change;
    change.arrived = true;
    for (std::size_t i = 0; i < 16; ++i) {
        change.interfaceClass[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    change.path = u"\\\\?\\usb#vid_5e1d&pid_0b70&rev_0059&mi_01#1-4.2#{a0a1a2a3-a4a5-a6a7-a8a9-aaabacadaeaf}";
    source_.fireFromAnotherThread(change);
    EXPECT_TRUE(a_.log.empty()) << "nothing runs on the source's thread";
    change.arrived = false;
    source_.fireFromAnotherThread(change);
    pump();

    EXPECT_THAT(a_.log, ::testing::ElementsAre("pre:0", "on:0", "pre:1", "on:1"));
    EXPECT_THAT(a_.threads, ::testing::Each(os::currentThreadId()));
    ASSERT_EQ(a_.records.size(), 2u);
    const auto& bytes = a_.records[0];
    const std::size_t nameBytes = (change.path.size() + 1) * 2;
    ASSERT_EQ(bytes.size(), 28 + nameBytes);
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::memcpy(&size, bytes.data(), 4);
    std::memcpy(&type, bytes.data() + 4, 4);
    EXPECT_EQ(size, 28 + nameBytes);
    EXPECT_EQ(type, dbt::devTypDeviceInterface);
    EXPECT_TRUE(std::equal(change.interfaceClass.begin(), change.interfaceClass.end(), bytes.begin() + 12));
    std::u16string name(change.path.size() + 1, u'x');
    std::memcpy(name.data(), bytes.data() + 28, nameBytes);
    EXPECT_EQ(name, change.path + u'\0');
}

TEST_F(DeviceNotifications, ChangesAfterTheStopAreDropped)
{
    ASSERT_TRUE(startDeviceNotifications());
    addDeviceNotificationListener(&a_);
    DeviceInterfaceSink late;
    {
        std::lock_guard<std::mutex> g(source_.m);
        late = source_.sink;  // as a source thread that is still inside its call at the stop
    }
    DeviceInterfaceChange change;
    change.arrived = true;
    change.path = u"x";
    source_.fireFromAnotherThread(change);  // queued, not yet delivered
    stopDeviceNotifications();
    std::thread t([&] { late(change); });
    t.join();
    ASSERT_TRUE(startDeviceNotifications());
    pump();
    EXPECT_TRUE(a_.log.empty());
}

TEST_F(DeviceNotifications, AFailedStartUndoesWhatItMade)
{
    // The window class cannot be registered.
    const std::string name = DETAIL::notificationClassName();
    ASSERT_NE(msg::registerClass(msg::WindowClass{name, &notificationWindowProc, nullptr}), 0);
    EXPECT_FALSE(startDeviceNotifications());
    EXPECT_FALSE(deviceNotificationsActive());
    EXPECT_FALSE(DETAIL::notificationWindow());
    EXPECT_EQ(source_.subscribes, 0);
    ASSERT_TRUE(msg::unregisterClass(name)) << "the class that was there is left alone";

    // The subscription is refused: the window and the class go again.
    source_.refuse = true;
    EXPECT_FALSE(startDeviceNotifications());
    EXPECT_FALSE(DETAIL::notificationWindow());
    EXPECT_EQ(source_.subscribes, 1);
    ASSERT_NE(msg::registerClass(msg::WindowClass{name, &notificationWindowProc, nullptr}), 0);
    msg::unregisterClass(name);
    addDeviceNotificationListener(&a_);
    EXPECT_EQ(DETAIL::notificationListenerCount(), 0u);

    source_.refuse = false;
    EXPECT_TRUE(startDeviceNotifications());
}

TEST_F(DeviceNotifications, MakingTheWindowAgainLeavesTheLiveOneAlone)
{
    ASSERT_TRUE(startDeviceNotifications());
    const msg::WindowHandle window = DETAIL::notificationWindow();
    addDeviceNotificationListener(&a_);

    EXPECT_TRUE(createNotificationWindow());
    EXPECT_EQ(DETAIL::notificationWindow(), window);
    EXPECT_TRUE(msg::isWindow(window));
    EXPECT_EQ(source_.subscribes, 1);
    EXPECT_EQ(source_.unsubscribes, 0);
    const auto r = interfaceRecord();
    sendChange(dbt::deviceArrival, &r);
    EXPECT_THAT(a_.log, ::testing::ElementsAre("pre:0", "on:0"));

    // The stop still takes the class with it, so the next start can make it again.
    stopDeviceNotifications();
    EXPECT_FALSE(msg::isWindow(window));
    ASSERT_TRUE(startDeviceNotifications());
    EXPECT_TRUE(msg::isWindow(DETAIL::notificationWindow()));
}

TEST_F(DeviceNotifications, TheStopLeavesTheSourceThatTheStartSubscribedTo)
{
    ASSERT_TRUE(startDeviceNotifications());
    FakeSource later;
    setDeviceChangeSource(&later);  // for later starts only
    stopDeviceNotifications();
    EXPECT_EQ(source_.unsubscribes, 1);
    EXPECT_EQ(later.unsubscribes, 0);
    ASSERT_TRUE(startDeviceNotifications());
    EXPECT_EQ(later.subscribes, 1);
    stopDeviceNotifications();
    EXPECT_EQ(later.unsubscribes, 1);
    setDeviceChangeSource(&source_);
}

TEST_F(DeviceNotifications, AnUnreachableSourceFailsTheStartAndLeavesNothing)
{
    source_.unreachable = true;
    EXPECT_FALSE(startDeviceNotifications());
    EXPECT_FALSE(deviceNotificationsActive());
    EXPECT_FALSE(DETAIL::notificationWindow());
    addDeviceNotificationListener(&a_);
    EXPECT_EQ(DETAIL::notificationListenerCount(), 0u);
    EXPECT_EQ(source_.unsubscribes, 0);
    // The class went with the window: a later start can make both again.
    source_.unreachable = false;
    ASSERT_TRUE(startDeviceNotifications());
    EXPECT_TRUE(msg::isWindow(DETAIL::notificationWindow()));
}

TEST(DeviceNotificationsWithoutSource, StartQuietlyUntilTheProgramHandsOneIn)
{
    setApplicationCode(makeApplicationCode("PQ73"));
    ASSERT_TRUE(startDeviceNotifications());
    Listener listener{"quiet"};
    addDeviceNotificationListener(&listener);
    pump();
    EXPECT_TRUE(listener.log.empty());
    removeDeviceNotificationListener(&listener);
    stopDeviceNotifications();
}

}  // namespace
