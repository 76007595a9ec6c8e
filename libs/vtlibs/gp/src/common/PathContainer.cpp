#include "PathContainer.h"

#include "vt/gp/FileContainerStorage.h"
#include "vt/gp/Path.h"

namespace VT::GP::pathcontainer {

Path containerFile(const Path& path)
{
    if (path.getContainerSubpath().empty())
        return path;
    Path file(path.getFullPath());
    file.setFileType(path.getFileType());
    return file;
}

bool itemExists(const Path& path)
{
    FileContainerStorage container;
    return container.open(path, IStorage::modeRead, false, FileContainerStorage::noLimit);
}

std::int64_t itemSize(const Path& path)
{
    FileContainerStorage container;
    if (!container.open(path, IStorage::modeRead, false, FileContainerStorage::noLimit))
        return 0;
    return getContentLength(container);
}

}  // namespace VT::GP::pathcontainer
