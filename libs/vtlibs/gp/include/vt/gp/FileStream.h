#pragma once
// A stream that carries its own storages and reads a file, or an item inside a container file when
// the path names one, through them.
#include "vt/gp/FileContainerItemStorage.h"
#include "vt/gp/FileStorage.h"
#include "vt/gp/Path.h"
#include "vt/gp/Stream.h"

namespace VT::GP {

template <class StreamType> class FileStreamBase : public StreamType {
public:
    FileStreamBase() { StreamType::setStorage(&m_fileStorage); }
    FileStorage& getFileStorage() { return m_fileStorage; }
    FileContainerItemStorage& getItemStorage() { return m_itemStorage; }

protected:
    FileStorage m_fileStorage;
    // Destroyed first: it holds the container whose part files it reads.
    FileContainerItemStorage m_itemStorage;
};

class FileStream : public FileStreamBase<Stream> {
public:
    // Opens the file, or the item a container subpath selects, for reading without a lock; true
    // when the stream is usable.
    bool open(const Path& path);
};

}  // namespace VT::GP
