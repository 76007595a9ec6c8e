#include "vt/gp/VolumeInfo.h"

namespace VT::GP {
namespace {

// Linux mounts every file system below one root: there are no drive letters to list, so the
// volume table stays empty and drive paths are missing without a file-system query.
class LinuxDriveSource final : public DriveSource {
public:
    std::vector<std::string> rootStrings() override { return {}; }
    std::uint32_t driveType(const std::string&) override { return typeUnknown; }
    Medium checkMedium(char) override { return Medium::deviceNotOpened; }
};

}  // namespace

DriveSource& systemDriveSource()
{
    static LinuxDriveSource source;
    return source;
}

}  // namespace VT::GP
