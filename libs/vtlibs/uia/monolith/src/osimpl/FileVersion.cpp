// The program's file version, from the version block the build embeds as its VERSION resource.
#include "os/res/VersionInfo.h"
#include "vt/gp/ModuleResources.h"
#include "vt/uia/AppModule.h"

namespace VT::UIA {

bool AppModule::getFileVersion(std::string& out)
{
    if (const auto block = os::res::versionBlock(GP::getModuleHandle())) {
        if (auto version = os::res::queryVersionText(*block, "\\StringFileInfo\\000004b0\\FileVersion")) {
            out += *version;
            return true;
        }
    }
    out += "?.??.???";
    return false;
}

}  // namespace VT::UIA
