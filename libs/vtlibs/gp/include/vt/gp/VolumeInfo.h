#pragma once
// The process-wide table of drive volumes that are present and ready, each with a kind. Path
// queries consult it so that a path on a missing or empty drive is missing without touching the
// file system. Linux has no drive letters, so its drive source lists none and the table stays empty.
#include <cstdint>
#include <string>
#include <vector>

namespace VT::GP {

class Path;

namespace volumeKind {
inline constexpr std::int32_t unknown = 0;
inline constexpr std::int32_t fixed = 1;
inline constexpr std::int32_t optical = 2;
inline constexpr std::int32_t floppy = 4;
inline constexpr std::int32_t removable = 8;
inline constexpr std::int32_t remote = 16;
}  // namespace volumeKind

struct VolumeEntry {
    std::string name;  // the letter and a colon, e.g. "E:"
    std::int32_t kind = volumeKind::unknown;
    std::uint32_t letter = 0;  // upper case
};

// Where the drives come from: the system's list of drive roots, each drive's type and whether a
// medium is in it.
class DriveSource {
public:
    // The drive types of the system's drive query.
    enum DriveType : std::uint32_t {
        typeUnknown = 0,
        typeNoRootDir = 1,
        typeRemovable = 2,
        typeFixed = 3,
        typeRemote = 4,
        typeCdrom = 5,
        typeRamdisk = 6,
    };
    enum class Medium { present, absent, deviceNotOpened };

    virtual ~DriveSource() = default;
    // Drive roots such as "E:\", in the system's order.
    virtual std::vector<std::string> rootStrings() = 0;
    // The type of the drive named like "E:"; any number, only 1..6 are known.
    virtual std::uint32_t driveType(const std::string& name) = 0;
    // Asks the drive whether it holds a medium; only removable, optical and unknown drives are asked.
    virtual Medium checkMedium(char letter) = 0;
};

// This system's drive source.
DriveSource& systemDriveSource();

class VolumeInfo {
public:
    // Builds the table; always true.
    static bool init();
    static void shutdown();
    // Rebuilds the table; true when it is not empty.
    static bool rescanInternal();
    // The entry whose name equals the path's volume upper-cased; false when there is none.
    static bool findVolume(const Path& path, VolumeEntry& out);
    // An arrival rebuilds the table (and the entry named comes with it), a removal erases that
    // entry. Nothing happens unless the table was started.
    static void onVolumeChange(bool removed, const VolumeEntry& entry);

    // Replaces the drive source (not owned) for later scans; null restores the system's.
    static void setDriveSource(DriveSource* source);
    static std::vector<VolumeEntry> entries();
};

}  // namespace VT::GP
