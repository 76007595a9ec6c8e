#pragma once
// An item inside a container file, named by a path's container subpath, as a storage: a window onto
// the container that it opens and owns. The window keeps 32-bit offsets, so an item that does not
// end within the first 4 GiB of its container, or is empty, does not open.
#include <cstdint>
#include <memory>

#include "vt/gp/FileContainerStorage.h"
#include "vt/gp/Path.h"
#include "vt/gp/RangeLimitingStorage.h"

namespace VT::GP {

class FileContainerItemStorage : public RangeLimitingStorage {
public:
    FileContainerItemStorage() = default;
    ~FileContainerItemStorage() override;

    // Opens the container the path names and the item its subpath selects; the container of an
    // earlier open is closed first. `lock` is taken on each part file as it is opened.
    bool open(const Path& path, std::int32_t mode, std::int32_t lock);

    FileContainerStorage* getContainer() const { return m_container.get(); }
    bool isLocked() const { return m_locked; }

private:
    void release();

    std::unique_ptr<FileContainerStorage> m_container;
    bool m_locked = false;
};

}  // namespace VT::GP
