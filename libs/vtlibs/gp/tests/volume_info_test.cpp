#include "vt/gp/VolumeInfo.h"

#include "common/DeviceNotificationState.h"
#include "os/msg/DeviceChange.h"
#include "os/msg/Window.h"
#include "vt/gp/DeviceChangeSource.h"
#include "vt/gp/DeviceNotification.h"
#include "vt/gp/Path.h"
#include "vt/gp/Trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace VT::GP {
namespace {

// Drives as the test sets them up; records which drives were asked for a medium.
class FakeDrives final : public DriveSource {
public:
    struct Drive {
        std::uint32_t type;
        Medium medium = Medium::present;
    };
    std::map<char, Drive> drives;  // listed in letter order, as the system lists them
    std::vector<char> asked;
    std::vector<std::string> extraRoots;

    std::vector<std::string> rootStrings() override
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> roots;
        for (const auto& [letter, drive] : drives)
            roots.push_back(std::string(1, letter) + ":\\");
        roots.insert(roots.end(), extraRoots.begin(), extraRoots.end());
        return roots;
    }
    std::uint32_t driveType(const std::string& name) override
    {
        std::lock_guard lock(mutex_);
        return drives.at(name.at(0)).type;
    }
    Medium checkMedium(char letter) override
    {
        std::lock_guard lock(mutex_);
        asked.push_back(letter);
        return drives.at(letter).medium;
    }
    void set(char letter, Drive d)
    {
        std::lock_guard lock(mutex_);
        drives[letter] = d;
    }

private:
    std::mutex mutex_;
};

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

Entries table()
{
    Entries out;
    for (const VolumeEntry& e : VolumeInfo::entries()) {
        EXPECT_EQ(e.name, std::string(1, static_cast<char>(e.letter)) + ":");
        out.emplace_back(e.name, e.kind);
    }
    return out;
}

class Volumes : public ::testing::Test {
protected:
    void SetUp() override { VolumeInfo::setDriveSource(&drives); }
    void TearDown() override
    {
        VolumeInfo::shutdown();
        VolumeInfo::setDriveSource(nullptr);
    }
    FakeDrives drives;
};

TEST_F(Volumes, KindsByDriveTypeAndLetter)
{
    drives.drives = {
        {'A', {DriveSource::typeRemovable}}, {'B', {DriveSource::typeRemovable, DriveSource::Medium::absent}},
        {'C', {DriveSource::typeFixed}},     {'G', {DriveSource::typeRamdisk}},
        {'H', {DriveSource::typeNoRootDir}}, {'K', {DriveSource::typeRemovable}},
        {'M', {DriveSource::typeCdrom}},     {'N', {7}},
        {'Z', {DriveSource::typeRemote}},
    };
    VolumeInfo::init();
    EXPECT_EQ(table(), (Entries{{"A:", volumeKind::floppy},
                                {"B:", volumeKind::floppy},
                                {"C:", volumeKind::fixed},
                                {"G:", volumeKind::fixed},
                                {"H:", volumeKind::fixed},
                                {"K:", volumeKind::removable},
                                {"M:", volumeKind::optical},
                                {"N:", volumeKind::unknown},
                                {"Z:", volumeKind::remote}}));
    // Floppies, fixed and network drives are never asked for a medium.
    EXPECT_EQ(drives.asked, (std::vector<char>{'K', 'M', 'N'}));
}

TEST_F(Volumes, DrivesWithoutAMediumAreLeftOutUntilOneArrives)
{
    drives.drives = {{'D', {DriveSource::typeCdrom, DriveSource::Medium::absent}},
                     {'E', {DriveSource::typeFixed}},
                     {'Z', {DriveSource::typeRemote}}};
    VolumeInfo::init();
    EXPECT_EQ(table(), (Entries{{"E:", volumeKind::fixed}, {"Z:", volumeKind::remote}}));

    drives.set('D', {DriveSource::typeCdrom, DriveSource::Medium::present});
    VolumeInfo::onVolumeChange(false, VolumeEntry{"D:", 0, 'D'});
    EXPECT_EQ(table(),
              (Entries{{"D:", volumeKind::optical}, {"E:", volumeKind::fixed}, {"Z:", volumeKind::remote}}));

    // A removal erases only that entry, without a new scan.
    drives.set('Z', {DriveSource::typeRemote, DriveSource::Medium::absent});
    drives.asked.clear();
    VolumeInfo::onVolumeChange(true, VolumeEntry{"D:", 0, 'D'});
    EXPECT_EQ(table(), (Entries{{"E:", volumeKind::fixed}, {"Z:", volumeKind::remote}}));
    EXPECT_TRUE(drives.asked.empty());
    VolumeInfo::onVolumeChange(true, VolumeEntry{"Q:", 0, 'Q'});  // not listed: nothing
    EXPECT_EQ(table().size(), 2u);
}

TEST_F(Volumes, ADriveThatCannotBeOpenedStays)
{
    drives.drives = {{'K', {DriveSource::typeRemovable, DriveSource::Medium::deviceNotOpened}}};
    VolumeInfo::init();
    EXPECT_EQ(table(), (Entries{{"K:", volumeKind::removable}}));
}

TEST_F(Volumes, OnlyDriveRootsBecomeEntries)
{
    drives.drives = {{'E', {DriveSource::typeFixed}}};
    drives.extraRoots = {"", "/mnt/usb", "1:\\", "\xC3\xA9:\\"};
    EXPECT_TRUE(VolumeInfo::init());
    EXPECT_EQ(table(), (Entries{{"E:", volumeKind::fixed}}));

    drives.drives.clear();
    EXPECT_FALSE(VolumeInfo::rescanInternal());
    EXPECT_TRUE(table().empty());
}

TEST_F(Volumes, FindVolumeUpperCasesThePathsVolume)
{
    drives.drives = {{'E', {DriveSource::typeFixed}}};
    VolumeInfo::init();
    VolumeEntry found;
    ASSERT_TRUE(VolumeInfo::findVolume(Path("e:\\music\\a.wav"), found));
    EXPECT_EQ(found.name, "E:");
    EXPECT_EQ(found.kind, volumeKind::fixed);
    EXPECT_EQ(found.letter, std::uint32_t('E'));

    VolumeEntry untouched{"keep", 99, 'k'};
    for (const char* text : {"/home/e/a.wav", "\\music\\a.wav", "F:\\a", "\\\\e:\\x", "\\\\\xFF\\s"}) {
        EXPECT_FALSE(VolumeInfo::findVolume(Path(text), untouched)) << text;
        EXPECT_EQ(untouched.name, "keep");
    }
}

TEST_F(Volumes, ChangesBeforeStartOrAfterShutdownAreIgnored)
{
    drives.drives = {{'E', {DriveSource::typeFixed}}};
    VolumeInfo::onVolumeChange(false, VolumeEntry{"E:", 0, 'E'});
    EXPECT_TRUE(table().empty());

    VolumeInfo::init();
    VolumeInfo::shutdown();
    EXPECT_TRUE(table().empty());
    VolumeInfo::onVolumeChange(false, VolumeEntry{"E:", 0, 'E'});
    EXPECT_TRUE(table().empty());
}

TEST_F(Volumes, StrangeDriveTypesAreTraced)
{
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    setTraceConsole(console);
    drives.drives = {{'E', {0}}, {'F', {DriveSource::typeNoRootDir}}, {'G', {DriveSource::typeFixed}}};
    VolumeInfo::init();
    setTraceConsole(nullptr);

    std::rewind(console);
    std::string text;
    for (int c; (c = std::fgetc(console)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(console);
    EXPECT_EQ(text, "GP.VolumeInfo.rescanInternal: unknown DriveType: 0\n"
                    "GP.VolumeInfo.rescanInternal: DriveType DRIVE_NO_ROOT_DIR detected!?!\n");
    EXPECT_EQ(table(),
              (Entries{{"E:", volumeKind::unknown}, {"F:", volumeKind::fixed}, {"G:", volumeKind::fixed}}));
}

TEST_F(Volumes, LookupsRunWhileTheTableChanges)
{
    drives.drives = {{'E', {DriveSource::typeFixed}}, {'D', {DriveSource::typeCdrom}}};
    VolumeInfo::init();
    std::atomic<bool> stop{false};
    std::atomic<int> foundE{0};
    std::thread reader([&] {
        const Path onE("E:\\x");
        VolumeEntry entry;
        do {
            if (VolumeInfo::findVolume(onE, entry) && entry.name == "E:")
                ++foundE;
        } while (!stop);
    });
    for (int i = 0; i < 200; ++i) {
        VolumeInfo::onVolumeChange(true, VolumeEntry{"D:", 0, 'D'});
        VolumeInfo::onVolumeChange(false, VolumeEntry{"D:", 0, 'D'});
    }
    stop = true;
    reader.join();
    EXPECT_GT(foundE.load(), 0);
    EXPECT_EQ(table(), (Entries{{"D:", volumeKind::optical}, {"E:", volumeKind::fixed}}));
}

// A device-interface source with nothing to report.
class QuietDevices final : public DeviceChangeSource {
public:
    int subscribe(DeviceInterfaceSink) override { return 1; }
    void unsubscribe(int) override {}
};

void broadcastVolume(bool removed, std::uint32_t unitMask)
{
    os::msg::DeviceBroadcastVolume v{};
    v.header = {sizeof v, os::msg::dbt::devTypVolume, 0};
    v.unitMask = unitMask;
    os::msg::sendMessage(DETAIL::notificationWindow(), os::msg::wm::deviceChange,
                         removed ? os::msg::dbt::deviceRemoveComplete : os::msg::dbt::deviceArrival,
                         reinterpret_cast<os::msg::LParam>(&v));
}

TEST_F(Volumes, FollowsTheVolumeBroadcastsOfTheNotificationWindow)
{
    QuietDevices devices;
    setDeviceChangeSource(&devices);
    ASSERT_TRUE(startDeviceNotifications());
    const std::size_t listenersBefore = DETAIL::notificationListenerCount();

    drives.drives = {{'D', {DriveSource::typeCdrom, DriveSource::Medium::absent}},
                     {'E', {DriveSource::typeFixed}}};
    VolumeInfo::init();
    EXPECT_EQ(DETAIL::notificationListenerCount(), listenersBefore + 1);
    EXPECT_EQ(table(), (Entries{{"E:", volumeKind::fixed}}));

    drives.set('D', {DriveSource::typeCdrom, DriveSource::Medium::present});
    broadcastVolume(false, 1u << 3);
    EXPECT_EQ(table(), (Entries{{"D:", volumeKind::optical}, {"E:", volumeKind::fixed}}));
    broadcastVolume(true, (1u << 3) | (1u << 4));  // D: and E: went
    EXPECT_TRUE(table().empty());

    VolumeInfo::shutdown();
    EXPECT_EQ(DETAIL::notificationListenerCount(), listenersBefore);
    stopDeviceNotifications();
    setDeviceChangeSource(nullptr);
}

TEST(SystemDrives, LinuxListsNoDriveLetters)
{
    EXPECT_TRUE(systemDriveSource().rootStrings().empty());
    VolumeInfo::init();
    EXPECT_TRUE(VolumeInfo::entries().empty());
    EXPECT_FALSE(Path("C:\\").exists());
    VolumeInfo::shutdown();
}

}  // namespace
}  // namespace VT::GP
