#include "vt/vwl/ManagerContainer.h"

#include <algorithm>

#include <boost/filesystem/path.hpp>
#include <fmt/format.h>

#include "vt/gp/FileStream.h"
#include "vt/gp/ModuleResources.h"
#include "vt/gp/ResourceStream.h"
#include "vt/gp/Trace.h"
#include "vt/vwl/Init.h"

namespace VT::VWL {

namespace {
constexpr const char* subfolders[] = {"pictures", "stylesheets", "fonts"};
constexpr const char* resourceTypes[] = {"PICTURE", "STYLESHEET", "TTFd"};

// The folder "skin" inside `folder` (a folder path ending in its separator).
GP::Path skinIn(const std::string& folder)
{
    GP::Path skin;
    skin.setPath(folder + "skin/");
    return skin;
}
}  // namespace

ManagerContainer::ManagerContainer() : m_styleSheetManager(this) {}

ManagerContainer::~ManagerContainer() = default;

void ManagerContainer::findSkinFolder()
{
    m_resourceMode = modeResources;
    if (!isSkinFolderEnabled())
        return;
    const GP::Path beside = skinIn(GP::getModulePath().parent_path().string() + "/");
    if (beside.folderExists()) {
        m_resourceMode = modeSkinFolder;
        m_skinFolder = beside;
        return;
    }
    GP::Path current;
    if (!current.setToCurrentDirectory())
        return;
    const GP::Path inCurrent = skinIn(current.getFullPath());
    if (inCurrent.folderExists()) {
        m_resourceMode = modeSkinFolder;
        m_skinFolder = inCurrent;
    }
}

ManagerContainer::eResourceMode ManagerContainer::getResourceMode()
{
    if (m_resourceMode == modeUndecided)
        findSkinFolder();
    return m_resourceMode;
}

GP::Path ManagerContainer::skinFilePath(const std::string& name, std::int32_t kind) const
{
    // Skin names may use either separator; on disk they are folders below the kind's subfolder.
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const bool knownKind = kind >= kindPicture && kind <= kindFont;
    GP::Path file;
    file.setPath(m_skinFolder.getVolume() + m_skinFolder.getFolder() + (knownKind ? subfolders[kind] : "") +
                 "/" + relative);
    return file;
}

std::shared_ptr<GP::Stream> ManagerContainer::getResourceStream(const std::string& name, std::int32_t kind,
                                                                bool report)
{
    const eResourceMode mode = getResourceMode();
    const bool knownKind = kind >= kindPicture && kind <= kindFont;
    if (mode == modeSkinFolder && knownKind) {
        const GP::Path file = skinFilePath(name, kind);
        auto stream = std::make_shared<GP::FileStream>();
        if (stream->open(file))
            return stream;
        if (report)
            notifyStyleError(fmt::format(
                "VWL::ManagerContainer::getResourceStream - can't find resource: {0}", file.getFullPath()));
        return nullptr;
    }
    if (mode == modeResources && knownKind) {
        auto stream = std::make_shared<GP::ResourceStream>();
        // A look-up without report is one whose miss is expected (a high-resolution picture): silent
        // on the error stream too.
        if (stream->open(GP::getModuleHandle(), name, resourceTypes[kind], report))
            return stream;
        if (report)
            notifyStyleError(fmt::format(
                "VWL::ManagerContainer::getResourceStream - can't load linked resource {}", name));
        return nullptr;
    }
    GP::trace("", "VWL::ManagerContainer::getResourceStream - can't determin proper resource path");
    return nullptr;
}

}  // namespace VT::VWL
