#include "vt/gp/VolumeInfo.h"

#include "vt/gp/DeviceNotification.h"
#include "vt/gp/Path.h"
#include "vt/gp/Trace.h"
#include "vt/gp/Utf.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace VT::GP {
namespace {

constexpr const char* rescanChannel = "+GP.VolumeInfo.rescanInternal";

struct VolumeTable {
    // Recursive: an arrival rebuilds the table while onVolumeChange already holds the lock.
    std::recursive_mutex mutex;
    std::vector<VolumeEntry> entries;
    std::atomic<bool> started{false};
    DriveSource* source = nullptr;
};

VolumeTable& table()
{
    static VolumeTable t;
    return t;
}

std::int32_t kindOf(std::uint32_t driveType, char letter)
{
    switch (driveType) {
    case DriveSource::typeNoRootDir:
    case DriveSource::typeFixed:
    case DriveSource::typeRamdisk:
        return volumeKind::fixed;
    case DriveSource::typeCdrom:
        return volumeKind::optical;
    case DriveSource::typeRemovable:
        return letter == 'A' || letter == 'B' ? volumeKind::floppy : volumeKind::removable;
    case DriveSource::typeRemote:
        return volumeKind::remote;
    default:
        return volumeKind::unknown;
    }
}

// The library's own listener: volume arrivals and removals by drive letter reach the table.
class DeviceNotificationHelper final : public DeviceNotificationListener {
public:
    void preDeviceInterfaceChange(bool) override {}
    void onDeviceInterfaceChange(bool, const os::msg::DeviceBroadcastInterface*) override {}
    void onVolumeChange(bool removed, const char* driveLetter) override
    {
        VolumeEntry entry;
        entry.name = std::string(1, *driveLetter) + ":";
        entry.letter = static_cast<unsigned char>(*driveLetter);
        VolumeInfo::onVolumeChange(removed, entry);
    }
};

DeviceNotificationHelper helper;

}  // namespace

bool VolumeInfo::init()
{
    VolumeTable& t = table();
    t.started = true;
    {
        std::lock_guard lock(t.mutex);
        rescanInternal();
    }
    // The listener list has its own lock; the two are taken one after the other, never nested.
    if (deviceNotificationsActive())
        addDeviceNotificationListener(&helper);
    return true;
}

void VolumeInfo::shutdown()
{
    VolumeTable& t = table();
    if (!t.started)
        return;
    removeDeviceNotificationListener(&helper);
    std::lock_guard lock(t.mutex);
    t.entries.clear();
    t.started = false;
}

bool VolumeInfo::rescanInternal()
{
    VolumeTable& t = table();
    std::lock_guard lock(t.mutex);
    DriveSource& source = t.source ? *t.source : systemDriveSource();
    t.entries.clear();
    for (std::string root : source.rootStrings()) {
        // Drive roots only ("E:\"); mounted folders and anything else are not volumes here.
        if (root.size() < 2 || root[1] != ':' ||
            !((root[0] >= 'a' && root[0] <= 'z') || (root[0] >= 'A' && root[0] <= 'Z')))
            continue;
        root.resize(std::min<std::size_t>(root.size(), 3));
        const char letter = static_cast<char>(root[0] & ~0x20);  // ASCII upper case
        root[0] = letter;

        Path volume;
        volume.setVolume(root);
        VolumeEntry entry;
        entry.name = volume.getVolume();
        entry.letter = static_cast<std::uint32_t>(letter);

        const std::uint32_t type = source.driveType(entry.name);
        entry.kind = kindOf(type, letter);
        if (type > DriveSource::typeRamdisk || type == DriveSource::typeUnknown) {
            if (isTraceEnabled(rescanChannel))
                trace(rescanChannel, "unknown DriveType: " + std::to_string(static_cast<int>(type)));
        } else if (type == DriveSource::typeNoRootDir) {
            if (isTraceEnabled(rescanChannel))
                trace(rescanChannel, std::string("DriveType DRIVE_NO_ROOT_DIR detected!?!"));
        }

        // Only drives that may be empty are asked, so floppies do not spin and network drives
        // do not stall the scan.
        if (entry.kind == volumeKind::unknown || entry.kind == volumeKind::optical ||
            entry.kind == volumeKind::removable) {
            if (source.checkMedium(letter) == DriveSource::Medium::absent)
                continue;
        }
        t.entries.push_back(entry);
    }
    return !t.entries.empty();
}

bool VolumeInfo::findVolume(const Path& path, VolumeEntry& out)
{
    std::string name = path.getVolume();
    try {
        transformUtf8(name, 0, name.size(), [](std::uint32_t cp) { return toUpperCodePoint(cp); });
    } catch (const std::out_of_range&) {
        return false;  // not UTF-8, so no drive's name
    }
    VolumeTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = std::find_if(t.entries.begin(), t.entries.end(),
                           [&](const VolumeEntry& e) { return e.name == name; });
    if (it == t.entries.end())
        return false;
    out = *it;
    return true;
}

void VolumeInfo::onVolumeChange(bool removed, const VolumeEntry& entry)
{
    VolumeTable& t = table();
    if (!t.started)
        return;
    std::lock_guard lock(t.mutex);
    if (!removed)
        rescanInternal();
    auto it = std::find_if(t.entries.begin(), t.entries.end(),
                           [&](const VolumeEntry& e) { return e.name == entry.name; });
    if (removed && it != t.entries.end())
        t.entries.erase(it);
}

void VolumeInfo::setDriveSource(DriveSource* source)
{
    VolumeTable& t = table();
    std::lock_guard lock(t.mutex);
    t.source = source;
}

std::vector<VolumeEntry> VolumeInfo::entries()
{
    VolumeTable& t = table();
    std::lock_guard lock(t.mutex);
    return t.entries;
}

}  // namespace VT::GP
