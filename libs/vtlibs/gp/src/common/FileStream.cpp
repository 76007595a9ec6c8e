#include "vt/gp/FileStream.h"

namespace VT::GP {

bool FileStream::open(const Path& path)
{
    setStorage(&m_fileStorage);
    if (path.getKind() == Path::kindFile && !path.getContainerSubpath().empty()) {
        m_fileStorage.close();
        if (m_itemStorage.open(path, IStorage::modeRead, FileStorage::lockNone))
            setStorage(&m_itemStorage);
        return isUsable();
    }
    m_fileStorage.open(path, IStorage::modeRead, FileStorage::lockNone);
    return isUsable();
}

}  // namespace VT::GP
